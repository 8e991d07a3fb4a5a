#include "tests/efi/fake/firmware.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <csetjmp>
#include <cstring>

#include "efi/console/message.h"
#include "efi/exit/runtime_map.h"
#include "efi/load/secure_boot.h"
#include "efi/main.h"
#include "efi/options/display_request.h"
#include "efi/options/options.h"
#include "efi/services/processor.h"
#include "include/bytes.h"
#include "include/handover.h"

namespace {

// The stub keeps addresses in 32 bits, so its memory lies at a fixed, low place. Pools follow the
// RAM.
constexpr uint32_t arena_start = FakeFirmware::ram_start, arena_end = 0x44000000;
constexpr uint8_t uninitialised = 0xaa;

FakeFirmware* instance = nullptr;
std::jmp_buf handed_over;

void map_arena() {
    static const void* arena =
        mmap(pointer_to(arena_start), arena_end - arena_start, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (arena != pointer_to(arena_start))
        throw std::runtime_error("cannot map the fake firmware's memory");
    ASAN_POISON_MEMORY_REGION(arena, arena_end - arena_start);
}

void set_accessible(uint64_t address, uint64_t bytes, bool accessible) {
    if (address < arena_start || address + bytes > arena_end)
        return;
    if (accessible)
        ASAN_UNPOISON_MEMORY_REGION(pointer_to(address), bytes);
    else
        ASAN_POISON_MEMORY_REGION(pointer_to(address), bytes);
}

void reset_stub_variables() {
    auto variables =
        std::tie(message_threshold, flag_noinitrd, flag_novamap, flag_disable_pci_dma, flag_nokaslr,
                 flag_nochunk, efi_cleared_flag, flat_runtime_mapping, display_request);
    static const auto at_start =
        std::apply([](auto... values) { return std::tuple(values...); }, variables);
    variables = at_start;
}

// A handle is its number in the list, plus one.
EFI_HANDLE handle_at(size_t index) {
    return reinterpret_cast<EFI_HANDLE>(index + 1);
}

size_t index_of(EFI_HANDLE handle) {
    return reinterpret_cast<size_t>(handle) - 1;
}

}  // namespace

// A service that takes something back does so even when it is made to fail: no caller could do
// more.
struct Services {
    static constexpr uint32_t descriptor_version = 1;

    static EFI_STATUS AllocatePool(EFI_MEMORY_TYPE type, size_t bytes, void** buffer) {
        if (const auto failure = fw().enter("AllocatePool"))
            return *failure;
        if (bytes > (arena_end - fw().next_pool_) / 2)
            return EFI_OUT_OF_RESOURCES;
        *buffer = fw().allocate_pool(type, bytes);
        return EFI_SUCCESS;
    }

    static EFI_STATUS FreePool(void* buffer) {
        const auto failure = fw().enter("FreePool");
        const uint32_t address = address_of(buffer);
        if (!fw().pools.contains(address)) {
            ADD_FAILURE() << "FreePool of " << buffer << ", which is not allocated";
            return EFI_INVALID_PARAMETER;
        }
        for (const EFI_CONFIGURATION_TABLE& entry : fw().tables)
            EXPECT_NE(entry.VendorTable, buffer) << "FreePool of an installed table";
        fw().releases.push_back({address, fw().pool_contents(buffer)});
        set_accessible(address, align_up<size_t>(fw().pools[address].bytes, 8), false);
        fw().pools.erase(address);
        ++fw().map_key;
        return failure.value_or(EFI_SUCCESS);
    }

    static EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, size_t count,
                                    EFI_PHYSICAL_ADDRESS* memory) {
        if (const auto failure = fw().enter("AllocatePages"))
            return *failure;
        EXPECT_EQ(type, EfiLoaderData);
        const uint64_t bytes = count * EFI_PAGE_SIZE;

        // The highest place ends at the limit, at the end of the RAM, or at another allocation.
        std::vector<uint64_t> candidates = {*memory};
        if (how == AllocateMaxAddress) {
            EXPECT_EQ(*memory % EFI_PAGE_SIZE, EFI_PAGE_SIZE - 1);
            const uint64_t end = std::min<uint64_t>(*memory + 1, FakeFirmware::ram_end);
            candidates = {end - bytes};
            for (auto block = fw().pages.rbegin(); block != fw().pages.rend(); ++block)
                candidates.push_back(std::min(end, block->first) - bytes);
        }
        for (const uint64_t start : candidates) {
            if (fw().pages_are_free(start, bytes)) {
                fw().pages[*memory = start] = bytes;
                set_accessible(start, bytes, true);
                ++fw().map_key;
                return EFI_SUCCESS;
            }
        }
        return EFI_NOT_FOUND;
    }

    static EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS start, size_t count) {
        const auto failure = fw().enter("FreePages");
        const uint64_t end = start + count * EFI_PAGE_SIZE;
        for (const auto& [block, bytes] : std::map(fw().pages)) {
            if (count == 0 || start < block || end > block + bytes)
                continue;
            fw().pages.erase(block);
            if (block < start)
                fw().pages[block] = start - block;
            if (end < block + bytes)
                fw().pages[end] = block + bytes - end;
            fw().releases.push_back({start});
            set_accessible(start, end - start, false);
            ++fw().map_key;
            return failure.value_or(EFI_SUCCESS);
        }
        ADD_FAILURE() << "FreePages of " << count << " at " << hex(start)
                      << ", which are not allocated";
        return EFI_NOT_FOUND;
    }

    static EFI_STATUS GetMemoryMap(size_t* bytes, void* map, size_t* key, size_t* stride,
                                   uint32_t* version) {
        if (const auto failure = fw().enter("GetMemoryMap"))
            return *failure;
        *stride = fw().descriptor_stride;
        const size_t spacing = std::max(*stride, sizeof(EFI_MEMORY_DESCRIPTOR));
        const size_t needed = fw().memory_map.size() * spacing;
        if (std::exchange(*bytes, needed) < needed)
            return EFI_BUFFER_TOO_SMALL;

        memset(map, 0xee, needed);
        for (size_t i = 0; i < fw().memory_map.size(); ++i)
            memcpy(static_cast<uint8_t*>(map) + i * spacing, &fw().memory_map[i],
                   sizeof(EFI_MEMORY_DESCRIPTOR));
        *key = fw().map_key;
        *version = descriptor_version;
        return EFI_SUCCESS;
    }

    static EFI_STATUS ExitBootServices(EFI_HANDLE image, size_t key) {
        if (const auto failure = fw().enter("ExitBootServices"))
            return *failure;
        EXPECT_EQ(image, fw().image_handle_);
        fw().exited = key == fw().map_key;
        return fw().exited ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
    }

    static EFI_STATUS SetVirtualAddressMap(size_t bytes, size_t stride, uint32_t version,
                                           void* map) {
        if (const auto failure = fw().enter("SetVirtualAddressMap"))
            return *failure;
        EXPECT_FALSE(fw().virtual_map) << "a second call";
        EXPECT_EQ(stride, fw().descriptor_stride);
        EXPECT_EQ(version, descriptor_version);
        fw().virtual_map = bytes_at(address_of(map), bytes);
        return EFI_SUCCESS;
    }

    static EFI_STATUS GetVariable(const char16_t* name, const EFI_GUID* vendor,
                                  uint32_t* attributes, size_t* bytes, void* data) {
        if (const auto failure = fw().enter("GetVariable"))
            return *failure;
        const bool is_mok = std::u16string_view(name).starts_with(u"Mok");
        if (!fw().variables.contains(name) ||
            *vendor != (is_mok ? mok_variable_guid : EFI_GLOBAL_VARIABLE))
            return EFI_NOT_FOUND;
        const FakeFirmware::Variable& variable = fw().variables[name];
        if (std::exchange(*bytes, variable.value.size()) < variable.value.size())
            return EFI_BUFFER_TOO_SMALL;
        std::ranges::copy(variable.value, static_cast<uint8_t*>(data));
        if (attributes)
            *attributes = variable.attributes;
        return EFI_SUCCESS;
    }

    static EFI_STATUS InstallConfigurationTable(const EFI_GUID* guid, void* table) {
        const auto failure = fw().enter("InstallConfigurationTable");
        if (!failure || !table)
            fw().set_table(*guid, table);
        return failure.value_or(EFI_SUCCESS);
    }

    static EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID* guid, void** protocol) {
        if (const auto failure = fw().enter("HandleProtocol"))
            return *failure;
        *protocol = fw().protocol_on(index_of(handle), *guid);
        return *protocol ? EFI_SUCCESS : EFI_UNSUPPORTED;
    }

    static std::vector<EFI_HANDLE> handles_with(const EFI_GUID& guid) {
        std::vector<EFI_HANDLE> found;
        for (size_t index = 0; index < fw().handles_.size(); ++index)
            if (fw().protocol_on(index, guid))
                found.push_back(handle_at(index));
        return found;
    }

    static EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* guid, void*,
                                   size_t* bytes, EFI_HANDLE* handles) {
        if (const auto failure = fw().enter("LocateHandle"))
            return *failure;
        const std::vector<EFI_HANDLE> found = handles_with(*guid);
        const size_t needed = found.size() * sizeof(EFI_HANDLE);
        if (found.empty())
            return EFI_NOT_FOUND;
        if (std::exchange(*bytes, needed) < needed)
            return EFI_BUFFER_TOO_SMALL;
        std::ranges::copy(found, handles);
        return EFI_SUCCESS;
    }

    static EFI_STATUS LocateProtocol(const EFI_GUID* guid, void*, void** protocol) {
        if (const auto failure = fw().enter("LocateProtocol"))
            return *failure;
        const std::vector<EFI_HANDLE> found = handles_with(*guid);
        if (found.empty())
            return EFI_NOT_FOUND;
        *protocol = fw().protocol_on(index_of(found[0]), *guid);
        return EFI_SUCCESS;
    }

    // Every handle is taken to be on the path's first node.
    static EFI_STATUS LocateDevicePath(const EFI_GUID* guid, const EFI_DEVICE_PATH_PROTOCOL** path,
                                       EFI_HANDLE* handle) {
        if (const auto failure = fw().enter("LocateDevicePath"))
            return *failure;
        const std::vector<EFI_HANDLE> found = handles_with(*guid);
        if (found.empty())
            return EFI_NOT_FOUND;
        *handle = found[0];
        *path += (*path)->Length / sizeof **path;
        return EFI_SUCCESS;
    }

    static EFI_STATUS DisconnectController(EFI_HANDLE controller, EFI_HANDLE, EFI_HANDLE) {
        if (const auto failure = fw().enter("DisconnectController"))
            return *failure;
        fw().disconnected.push_back(controller);
        ++fw().map_key;
        return EFI_SUCCESS;
    }

    static EFI_STATUS CreateEvent(uint32_t type, size_t, void*, void*, EFI_EVENT* event) {
        if (const auto failure = fw().enter("CreateEvent"))
            return *failure;
        EXPECT_EQ(type, EVT_TIMER);
        *event = reinterpret_cast<EFI_EVENT>(&fw().timer_units);
        ++fw().open_objects;
        return EFI_SUCCESS;
    }

    static EFI_STATUS SetTimer(EFI_EVENT, EFI_TIMER_DELAY, uint64_t units) {
        fw().timer_units = units;
        return fw().enter("SetTimer").value_or(EFI_SUCCESS);
    }

    static EFI_STATUS WaitForEvent(size_t count, const EFI_EVENT* events, size_t* index) {
        const void* fired =
            fw().key_is_pressed ? static_cast<void*>(fw().input_.WaitForKey) : &fw().timer_units;
        *index = std::find(events, events + count, fired) - events;
        EXPECT_LT(*index, count) << "it would wait for ever";
        return fw().enter("WaitForEvent").value_or(EFI_SUCCESS);
    }

    static EFI_STATUS CloseEvent(EFI_EVENT) {
        --fw().open_objects;
        return fw().enter("CloseEvent").value_or(EFI_SUCCESS);
    }

    static EFI_STATUS Stall(size_t microseconds) {
        fw().stalled_microseconds += microseconds;
        return fw().enter("Stall").value_or(EFI_SUCCESS);
    }

    static EFI_STATUS ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) {
        *key = {0, u' '};
        return fw().enter("ReadKeyStroke").value_or(EFI_SUCCESS);
    }

    static EFI_STATUS OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) {
        fw().console_pieces.emplace_back(text);
        return fw().enter("OutputString").value_or(EFI_SUCCESS);
    }
};

FakeFirmware::FakeFirmware() {
    if (std::exchange(instance, this))
        throw std::logic_error("there is a firmware already");
    map_arena();
    reset_stub_variables();

    boot_services_ = {.AllocatePages = Services::AllocatePages,
                      .FreePages = Services::FreePages,
                      .GetMemoryMap = Services::GetMemoryMap,
                      .AllocatePool = Services::AllocatePool,
                      .FreePool = Services::FreePool,
                      .CreateEvent = Services::CreateEvent,
                      .SetTimer = Services::SetTimer,
                      .WaitForEvent = Services::WaitForEvent,
                      .CloseEvent = Services::CloseEvent,
                      .HandleProtocol = Services::HandleProtocol,
                      .LocateHandle = Services::LocateHandle,
                      .LocateDevicePath = Services::LocateDevicePath,
                      .InstallConfigurationTable = Services::InstallConfigurationTable,
                      .ExitBootServices = Services::ExitBootServices,
                      .Stall = Services::Stall,
                      .DisconnectController = Services::DisconnectController,
                      .LocateProtocol = Services::LocateProtocol};
    runtime_services_ = {.SetVirtualAddressMap = Services::SetVirtualAddressMap,
                         .GetVariable = Services::GetVariable};
    output_ = {.OutputString = Services::OutputString};
    input_ = {.ReadKeyStroke = Services::ReadKeyStroke,
              .WaitForKey = reinterpret_cast<EFI_EVENT>(&key_is_pressed)};

    stub_system_table = system_table =
        new (carve(sizeof *system_table)) EFI_SYSTEM_TABLE{.Hdr = {.Signature = 0x5453595320494249},
                                                           .ConIn = &input_,
                                                           .ConOut = &output_,
                                                           .RuntimeServices = &runtime_services_,
                                                           .BootServices = &boot_services_};
    loaded_image =
        new (carve(sizeof *loaded_image)) EFI_LOADED_IMAGE_PROTOCOL{.DeviceHandle = add_handle({})};
    image_handle_ = add_handle({{EFI_LOADED_IMAGE_PROTOCOL_GUID, loaded_image}});
    memory_map = {free_region(ram_start, ram_end - ram_start)};
}

FakeFirmware::~FakeFirmware() {
    EXPECT_EQ(open_objects, 0) << "files or events were left open";
    instance = nullptr;
}

FakeFirmware& fw() {
    return *instance;
}

EFI_STATUS FakeFirmware::boot() {
    stub_system_table = nullptr;
    if (setjmp(handed_over) != 0)
        return EFI_SUCCESS;
    const EFI_STATUS status = uefi_boot_main(image_handle_, system_table);
    EXPECT_NE(status, EFI_SUCCESS) << "the stub may return with a failure only";
    EXPECT_FALSE(exited) << "there is no firmware to return to";
    return status;
}

// They end with their last unit: nothing may look behind it.
void FakeFirmware::set_load_options(const std::u16string& options) {
    const auto* first = reinterpret_cast<const uint8_t*>(options.data());
    loaded_image->LoadOptionsSize = options.size() * sizeof(char16_t);
    loaded_image->LoadOptions =
        static_cast<char16_t*>(place({first, first + loaded_image->LoadOptionsSize}));
}

EFI_HANDLE FakeFirmware::add_handle(const std::vector<std::pair<EFI_GUID, void*>>& protocols) {
    handles_.push_back(protocols);
    return handle_at(handles_.size() - 1);
}

void FakeFirmware::set_table(const EFI_GUID& guid, void* table) {
    std::erase_if(tables, [&](const auto& entry) { return entry.VendorGuid == guid; });
    if (table)
        tables.push_back({guid, table});
    system_table->ConfigurationTable = tables.data();
    system_table->NumberOfTableEntries = tables.size();
}

void* FakeFirmware::carve(size_t bytes) {
    constexpr size_t poisoned_gap = 64;
    const uint32_t address = next_pool_;
    next_pool_ += align_up<size_t>(bytes, 8) + poisoned_gap;
    set_accessible(address, bytes, true);
    return memset(pointer_to(address), uninitialised, bytes);
}

void* FakeFirmware::allocate_pool(EFI_MEMORY_TYPE type, size_t bytes) {
    void* pool = carve(bytes);
    pools[address_of(pool)] = {bytes, type};
    ++map_key;
    return pool;
}

void* FakeFirmware::place(const Bytes& contents) {
    auto* memory = static_cast<uint8_t*>(carve(contents.size()));
    std::ranges::copy(contents, memory);
    return memory;
}

void* FakeFirmware::place_in_pool(const Bytes& contents) {
    auto* pool = static_cast<uint8_t*>(allocate_pool(EfiLoaderData, contents.size()));
    std::ranges::copy(contents, pool);
    return pool;
}

bool FakeFirmware::pages_are_free(uint64_t start, uint64_t bytes) const {
    const auto holds_them = [&](const EFI_MEMORY_DESCRIPTOR& region) {
        const uint64_t size = region.NumberOfPages * EFI_PAGE_SIZE;
        return region.Type == EfiConventionalMemory && bytes <= size &&
               start - region.PhysicalStart <= size - bytes;
    };
    const auto overlaps_them = [&](const auto& block) {
        return start < block.first + block.second && block.first < start + bytes;
    };
    return bytes != 0 && start % EFI_PAGE_SIZE == 0 &&
           std::ranges::any_of(memory_map, holds_them) &&
           std::ranges::none_of(pages, overlaps_them);
}

void* FakeFirmware::protocol_on(size_t handle, const EFI_GUID& guid) const {
    for (const auto& [its_guid, protocol] : handles_.at(handle))
        if (its_guid == guid)
            return protocol;
    return nullptr;
}

void FakeFirmware::fail(const std::string& service, EFI_STATUS status, size_t nth) {
    failures_[{service, count(service) + nth}] = status;
}

std::optional<EFI_STATUS> FakeFirmware::enter(const std::string& service) {
    EXPECT_EQ(exited, service == "SetVirtualAddressMap")
        << service << " on the wrong side of the exit";
    if (before.contains(service))
        before[service]();

    const auto failure = failures_.find({service, count(service)});
    calls.push_back(service);
    if (failing_call == calls.size() - 1)
        return EFI_DEVICE_ERROR;
    return failure != failures_.end() ? std::optional(failure->second) : std::nullopt;
}

size_t FakeFirmware::count(const std::string& service) const {
    return std::ranges::count(calls, service);
}

std::string FakeFirmware::console() const {
    std::string text;
    for (const std::u16string& piece : console_pieces)
        text.append(piece.begin(), piece.end());
    std::erase(text, '\r');
    return text;
}

void* FakeFirmware::table(const EFI_GUID& guid) const {
    const auto entry = std::ranges::find(tables, guid, &EFI_CONFIGURATION_TABLE::VendorGuid);
    return entry != tables.end() ? entry->VendorTable : nullptr;
}

Bytes FakeFirmware::pool_contents(const void* pool) const {
    return pool ? bytes_at(address_of(pool), pools.at(address_of(pool)).bytes) : Bytes{};
}

EFI_MEMORY_TYPE FakeFirmware::pool_type(const void* pool) const {
    return pools.at(address_of(pool)).type;
}

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t bytes) {
    return {EfiConventionalMemory, start, 0, bytes / EFI_PAGE_SIZE, 0};
}

EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t pages) {
    return {EfiRuntimeServicesData, start, 0, pages, EFI_MEMORY_RUNTIME};
}

// In place of the stub's assembly, and of the rest of the image.

uint32_t read_cpsr() {
    return fw().cpsr;
}

uint32_t read_sctlr() {
    return fw().sctlr;
}

uint32_t read_hsctlr() {
    EXPECT_EQ(fw().cpsr & 0x1f, 0x1a) << "an undefined instruction outside HYP mode";
    return fw().hsctlr;
}

uint32_t read_id_mmfr0() {
    return fw().id_mmfr0;
}

uint64_t kernel_footprint_bytes() {
    return fw().kernel_footprint;
}

// As on a machine, the stub's frames are abandoned and none of their destructors runs.
void uefi_stub_handover(uint32_t image_address, uint32_t tree_address, uint32_t tree_bytes) {
    EXPECT_TRUE(fw().exited);
    fw().handover = {image_address, tree_address, tree_bytes};
    std::longjmp(handed_over, 1);
}

#include "tests/efi/fake/devices.h"

#include <cstring>

FakeVolume::FakeVolume(std::map<std::u16string, Bytes> contents) : files(std::move(contents)) {
    OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
        if (const auto failure = fw().enter("OpenVolume"))
            return *failure;
        *root = static_cast<FakeVolume*>(self)->open(u"\\");
        return EFI_SUCCESS;
    };
    fw().loaded_image->DeviceHandle =
        fw().add_handle({{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, this}});
}

FakeVolume::File& FakeVolume::open_file(EFI_FILE_PROTOCOL* file) {
    EXPECT_TRUE(static_cast<File*>(file)->is_open) << "use of a closed file";
    return *static_cast<File*>(file);
}

EFI_FILE_PROTOCOL* FakeVolume::open(const std::u16string& name) {
    ++fw().open_objects;
    File& file = handles_.emplace_back(File{{}, this, name});
    file.Open = [](EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** result, const char16_t* path,
                   uint64_t mode, uint64_t) {
        if (const auto failure = fw().enter("Open"))
            return *failure;
        EXPECT_EQ(mode, EFI_FILE_MODE_READ);
        FakeVolume& volume = *open_file(self).volume;
        volume.opened.emplace_back(path);
        if (!volume.files.contains(path))
            return EFI_NOT_FOUND;
        *result = volume.open(path);
        return EFI_SUCCESS;
    };
    file.Close = [](EFI_FILE_PROTOCOL* self) {
        open_file(self).is_open = false;
        --fw().open_objects;
        return fw().enter("Close").value_or(EFI_SUCCESS);
    };
    file.GetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID*, size_t* bytes, void* buffer) {
        if (const auto failure = fw().enter("GetInfo"))
            return *failure;
        const File& opened_file = open_file(self);
        FakeVolume& volume = *opened_file.volume;
        memset(buffer, 0xff, *bytes);
        static_cast<EFI_FILE_INFO*>(buffer)->FileSize =
            volume.claimed_sizes
                .try_emplace(opened_file.name, volume.files[opened_file.name].size())
                .first->second;
        return EFI_SUCCESS;
    };
    file.Read = [](EFI_FILE_PROTOCOL* self, size_t* bytes, void* buffer) {
        if (const auto failure = fw().enter("Read"))
            return *failure;
        File& opened_file = open_file(self);
        const Bytes& contents = opened_file.volume->files[opened_file.name];
        *bytes = std::min(
            {*bytes, opened_file.volume->longest_read, contents.size() - opened_file.position});
        std::ranges::copy(slice(contents, opened_file.position, *bytes),
                          static_cast<uint8_t*>(buffer));
        opened_file.position += *bytes;
        return EFI_SUCCESS;
    };
    return &file;
}

FakeInitrd::FakeInitrd(Bytes bytes) : contents(std::move(bytes)), announced_bytes(contents.size()) {
    LoadFile = [](EFI_LOAD_FILE2_PROTOCOL* protocol, const EFI_DEVICE_PATH_PROTOCOL* path,
                  bool boot_policy, size_t* size, void* buffer) {
        if (const auto failure = fw().enter("LoadFile"))
            return *failure;
        EXPECT_EQ(path->Type, END_DEVICE_PATH_TYPE);
        EXPECT_FALSE(boot_policy);
        const auto& self = *static_cast<FakeInitrd*>(protocol);
        if (std::exchange(*size, self.announced_bytes) < self.announced_bytes)
            return EFI_BUFFER_TOO_SMALL;
        std::ranges::copy(self.contents, static_cast<uint8_t*>(buffer));
        *size = self.contents.size();
        return EFI_SUCCESS;
    };
    fw().add_handle({{EFI_LOAD_FILE2_PROTOCOL_GUID, this}});
}

ModeInfo graphics_mode(uint32_t width, uint32_t height, EFI_GRAPHICS_PIXEL_FORMAT format,
                       EFI_PIXEL_BITMASK masks) {
    return {0, width, height, format, masks, width};
}

FakeGraphics::FakeGraphics(std::vector<ModeInfo> all_modes, uint32_t current, bool is_console)
    : modes(std::move(all_modes)),
      state{.MaxMode = uint32_t(modes.size()),
            .Mode = current,
            .Info = &modes.at(current),
            .FrameBufferBase = 0x10000000} {
    Mode = &state;
    QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t mode, size_t* bytes,
                   ModeInfo** info) {
        if (const auto failure = fw().enter("QueryMode"))
            return *failure;
        *bytes = sizeof **info;
        *info = new (fw().place_in_pool(Bytes(*bytes)))
            ModeInfo(static_cast<FakeGraphics*>(self)->modes.at(mode));
        return EFI_SUCCESS;
    };
    SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t mode) {
        if (const auto failure = fw().enter("SetMode"))
            return *failure;
        self->Mode->Mode = mode;
        self->Mode->Info = &static_cast<FakeGraphics*>(self)->modes.at(mode);
        return EFI_SUCCESS;
    };
    fw().add_handle({{EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, this},
                     {EFI_CONSOLE_OUT_DEVICE_GUID, is_console ? this : nullptr}});
}

FakeRng::FakeRng() {
    // Even a call that fails may have left something behind.
    GetRNG = [](EFI_RNG_PROTOCOL*, const EFI_GUID* algorithm, size_t bytes, uint8_t* value) {
        memset(value, algorithm && *algorithm == EFI_RNG_ALGORITHM_RAW ? raw_byte : default_byte,
               bytes);
        return fw().enter("GetRNG").value_or(EFI_SUCCESS);
    };
    fw().add_handle({{EFI_RNG_PROTOCOL_GUID, this}});
}

FakeTpm::FakeTpm() {
    GetEventLog = [](EFI_TCG2_PROTOCOL* protocol, uint32_t format, EFI_PHYSICAL_ADDRESS* first,
                     EFI_PHYSICAL_ADDRESS* last, bool* truncated) {
        if (const auto failure = fw().enter("GetEventLog"))
            return *failure;
        auto& offered = static_cast<FakeTpm*>(protocol)->logs;
        if (!offered.contains(format))
            return EFI_INVALID_PARAMETER;
        *first = offered[format].first;
        *last = offered[format].last;
        *truncated = true;
        return EFI_SUCCESS;
    };
    fw().add_handle({{EFI_TCG2_PROTOCOL_GUID, this}});
}

void FakeTpm::set_log(uint32_t format, const std::vector<Bytes>& events) {
    Bytes log;
    for (const Bytes& event : events)
        log = log + event;
    const uint32_t first = address_of(fw().place(Bytes(1) + log)) + 1;  // It needs no alignment.
    logs[format] = {first, first + log.size() - events.back().size()};
}

FakePciDevice::FakePciDevice(size_t bus_number, uint16_t class_code, uint16_t command_value)
    : bus(bus_number),
      device_class(class_code),
      command(command_value),
      handle(fw().add_handle({{EFI_PCI_IO_PROTOCOL_GUID, this}})) {
    static const auto register_at = [](EFI_PCI_IO_PROTOCOL* protocol,
                                       uint32_t offset) -> uint16_t& {
        auto& self = *static_cast<FakePciDevice*>(protocol);
        EXPECT_THAT(offset, testing::AnyOf(0x04, 0x0a));
        return offset == 0x04 ? self.command : self.device_class;
    };
    Pci.Read = [](EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH, uint32_t offset, size_t,
                  void* value) {
        if (const auto failure = fw().enter("Pci.Read"))
            return *failure;
        *static_cast<uint16_t*>(value) = register_at(self, offset);
        return EFI_SUCCESS;
    };
    Pci.Write = [](EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH, uint32_t offset, size_t,
                   void* value) {
        if (const auto failure = fw().enter("Pci.Write"))
            return *failure;
        register_at(self, offset) = *static_cast<uint16_t*>(value);
        return EFI_SUCCESS;
    };
    GetLocation = [](EFI_PCI_IO_PROTOCOL* self, size_t*, size_t* on_bus, size_t*, size_t*) {
        *on_bus = static_cast<FakePciDevice*>(self)->bus;
        return fw().enter("GetLocation").value_or(EFI_SUCCESS);
    };
}

#include "efi/load/option_files.h"

#include <cstring>
#include <memory>

#include "efi/console/message.h"
#include "efi/options/command_line.h"
#include "efi/uefi/file_system.h"
#include "include/bytes.h"

namespace {

// Its whole pages can still be counted in bytes.
constexpr uint32_t largest_total = align_down<uint32_t>(UINT32_MAX, EFI_PAGE_SIZE);

struct CloseFile {
    void operator()(EFI_FILE_PROTOCOL* file) const { file->Close(file); }
};
using File = std::unique_ptr<EFI_FILE_PROTOCOL, CloseFile>;
using FileName = decltype(EFI_FILE_INFO::FileName);

struct AddressLimits {
    uint32_t preferred, final;
};

// Finds the next occurrence of the option that has something behind it, and takes the name there.
bool take_file_name(std::u16string_view& rest, std::u16string_view option, FileName& name) {
    while (rest.size() > option.size() && !rest.starts_with(option))
        rest.remove_prefix(1);
    if (rest.size() <= option.size())
        return false;
    rest.remove_prefix(option.size());

    while (rest.starts_with(u'\\') || rest.starts_with(u'/'))
        rest.remove_prefix(1);

    size_t length = 0;
    while (length < name.size() - 1 && !rest.empty()) {
        const char16_t unit = rest.front();
        rest.remove_prefix(1);
        if (unit == u'\0' || unit == u' ' || unit == u'\n')
            break;
        name[length++] = unit == u'/' ? u'\\' : unit;
    }
    name[length] = u'\0';
    return true;
}

EFI_STATUS open_volume(EFI_HANDLE device, File& root) {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume = nullptr;
    EFI_STATUS status = handle_protocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, volume);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to handle fs_proto\n");

    EFI_FILE_PROTOCOL* directory = nullptr;
    status = volume->OpenVolume(volume, &directory);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to open volume\n");
    root.reset(directory);
    return EFI_SUCCESS;
}

// Makes room for more bytes behind the data, by moving it to more pages if need be.
EFI_STATUS make_room(LoadedData& data, uint64_t more_bytes, AddressLimits limits) {
    if (more_bytes > largest_total - data.bytes)
        return EFI_OUT_OF_RESOURCES;
    const uint32_t total = data.bytes + static_cast<uint32_t>(more_bytes);
    if (pages_for(total) == pages_for(data.bytes))
        return EFI_SUCCESS;

    PageBlock larger;
    EFI_STATUS status = EFI_OUT_OF_RESOURCES;
    if (limits.preferred < limits.final)
        status = larger.allocate_below(total, limits.preferred);
    if (status == EFI_OUT_OF_RESOURCES)
        status = larger.allocate_below(total, limits.final);
    if (failed(status))
        return status;

    if (data.bytes != 0)
        memcpy(larger.data(), data.pages.data(), data.bytes);
    data.pages = std::move(larger);
    return EFI_SUCCESS;
}

EFI_STATUS read_behind(LoadedData& data, EFI_FILE_PROTOCOL& file, uint32_t missing) {
    while (missing > 0) {
        size_t count = missing;
        const EFI_STATUS status = file.Read(&file, &count, data.pages.data() + data.bytes);
        if (failed(status))
            return status;
        if (count == 0 || count > missing)
            return EFI_LOAD_ERROR;
        data.bytes += count;
        missing -= count;
    }
    return EFI_SUCCESS;
}

// `info` comes with the file's name, and is then used for the file's information.
EFI_STATUS append_file(LoadedData& data, EFI_FILE_PROTOCOL& root, EFI_FILE_INFO& info,
                       AddressLimits limits) {
    EFI_FILE_PROTOCOL* opened = nullptr;
    EFI_STATUS status = root.Open(&root, &opened, info.FileName.data(), EFI_FILE_MODE_READ, 0);
    if (failed(status)) {
        stub_message(LEVEL_ERROR "ERROR: Failed to open file: %ls\n", info.FileName.data());
        return status;
    }
    const File file(opened);

    size_t info_bytes = sizeof info;
    status = file->GetInfo(file.get(), &EFI_FILE_INFO_ID, &info_bytes, &info);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to get file info\n");

    status = make_room(data, info.FileSize, limits);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to allocate memory for files\n");

    status = read_behind(data, *file, static_cast<uint32_t>(info.FileSize));
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to read file\n");
    return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option,
                             uint32_t preferred_limit, uint32_t final_limit, LoadedData& files) {
    const char16_t* options = image.LoadOptions;
    uint32_t options_bytes = image.LoadOptionsSize;
    adjust_load_options_hook(options, options_bytes);
    std::u16string_view rest(options, options ? options_bytes / sizeof(char16_t) : 0);

    LoadedData loaded;
    File root;
    EFI_FILE_INFO info;
    while (take_file_name(rest, option, info.FileName)) {
        EFI_STATUS status = root ? EFI_SUCCESS : open_volume(image.DeviceHandle, root);
        if (succeeded(status))
            status = append_file(loaded, *root, info, {preferred_limit, final_limit});
        if (failed(status))
            return status;
    }
    files = std::move(loaded);
    return EFI_SUCCESS;
}

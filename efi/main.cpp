// The UEFI road. What it allocates is held by owners on its stack: a failure returns and they undo
// it, last first; success never returns, and all of it passes to the kernel.
#include "efi/main.h"

#include <string_view>

#include "efi/console/message.h"
#include "efi/display/display.h"
#include "efi/exit/exit_boot_services.h"
#include "efi/exit/runtime_map.h"
#include "efi/load/initrd.h"
#include "efi/load/option_files.h"
#include "efi/load/placement.h"
#include "efi/load/secure_boot.h"
#include "efi/options/command_line.h"
#include "efi/options/options.h"
#include "efi/tables/boot_seed.h"
#include "efi/tables/cpu_state.h"
#include "efi/tables/memreserve.h"
#include "efi/tables/tpm_log.h"
#include "include/handover.h"

namespace {

// Nothing has signed a tree from a file, so it is taken only while Secure Boot is known to be off.
EFI_STATUS load_tree_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::string_view command_line,
                           LoadedData& files) {
    if (query_secure_boot() == secure_boot_disabled)
        return load_option_files(image, u"dtb=", no_address_limit, no_address_limit, files);
    if (command_line.find("dtb=") != std::string_view::npos)
        stub_message(LEVEL_ERROR "ERROR: Ignoring DTB from command line.\n");
    return EFI_SUCCESS;
}

// The files, or else the firmware's tree, or else none.
const void* choose_source_tree(const LoadedData& files, uint32_t& tree_bytes) {
    if (files.bytes != 0) {
        stub_message(LEVEL_INFO "Using DTB from command line\n");
        tree_bytes = files.bytes;
        return files.pages.data();
    }
    const void* tree = tree_from_config_table(tree_bytes);
    stub_message(tree ? LEVEL_INFO "Using DTB from configuration table\n"
                      : LEVEL_INFO "Generating empty DTB\n");
    return tree;
}

}  // namespace

EFI_STATUS uefi_boot_main(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table) {
    stub_system_table = system_table;
    if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE)
        return EFI_INVALID_PARAMETER;

    EFI_STATUS status = capture_entry_cpu_state();
    if (failed(status))
        return status;

    EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
    status = handle_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, image);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to get loaded image protocol\n");

    int32_t command_line_bytes = 0;
    const PoolBuffer<char> command_line = load_options_to_cmdline(*image, command_line_bytes);
    if (!command_line)
        return fail_with(EFI_OUT_OF_RESOURCES,
                         LEVEL_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");

    status = parse_boot_options(command_line.get());
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to parse options\n");
    stub_message(LEVEL_INFO "Booting Kavro Kernel...\n");

    const DisplayTable display_table = set_up_display();

    KernelPlace kernel;
    status = place_unpacked_kernel(kernel);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to relocate kernel\n");

    save_tpm_event_log();

    LoadedData tree_files;
    status = load_tree_files(*image, command_line.get(), tree_files);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Failed to load device tree!\n");
    uint32_t tree_bytes = 0;
    const void* source_tree = choose_source_tree(tree_files, tree_bytes);

    LoadedData initrd;
    if (!flag_noinitrd &&
        failed(load_initrd_from_media_path(initrd, initrd_limit_for(kernel.image_address))))
        stub_message(LEVEL_ERROR "ERROR: Failed to load initrd!\n");

    install_boot_seed();
    read_runtime_properties();
    install_memreserve_header();

    const TreeContents contents = {.source = source_tree,
                                   .source_bytes = tree_bytes,
                                   .command_line = command_line.get(),
                                   .initrd_address = initrd.pages.address(),
                                   .initrd_bytes = initrd.bytes};
    uint32_t new_tree = 0;
    status = build_tree_and_exit(image_handle, contents, new_tree);
    if (failed(status))
        return fail_with(status,
                         LEVEL_ERROR "ERROR: Failed to update FDT and exit boot services\n");

    capture_exit_cpu_state();
    uefi_stub_handover(kernel.image_address, new_tree, total_size_of(pointer_to(new_tree)));
}

#include "efi/exit/exit_boot_services.h"

#include "efi/console/message.h"
#include "efi/exit/pci_dma.h"
#include "efi/exit/runtime_map.h"
#include "efi/options/options.h"
#include "efi/services/pages.h"

EFI_STATUS exit_map_callback(const memory_map_request& map, exit_context& context) {
    const bool done = build_runtime_map(map, context.runtime_descriptors, context.runtime_count) &&
                      record_memory_map(context.new_tree, map);
    return done ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

EFI_STATUS exit_boot_services_with_map(EFI_HANDLE image_handle, memory_map_request& map,
                                       exit_context& context, ExitCallback callback) {
    if (flag_disable_pci_dma)
        quiesce_pci_dma();

    EFI_STATUS status = fetch_memory_map(map);
    if (succeeded(status))
        status = callback(map, context);
    if (failed(status)) {
        map.map_buffer.reset();
        return status;
    }

    map.map_buffer.keep();
    status = boot_services().ExitBootServices(image_handle, map.exit_key);
    if (status != EFI_INVALID_PARAMETER)
        return status;

    // The map key was stale. The firmware may be half shut down by now and allocates no more, which
    // is what the buffer's spare room is for.
    status = reread_memory_map(map);
    if (succeeded(status))
        status = callback(map, context);
    return failed(status) ? status : boot_services().ExitBootServices(image_handle, map.exit_key);
}

EFI_STATUS build_tree_and_exit(EFI_HANDLE image_handle, const TreeContents& contents,
                               uint32_t& new_tree) {
    // Only its buffer is wanted: one that holds a whole map will hold the runtime map.
    memory_map_request first_map;
    if (const EFI_STATUS status = fetch_memory_map(first_map); failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
    stub_message(LEVEL_INFO "Exiting boot services...\n");

    PageBlock tree;
    if (failed(tree.allocate_below(new_tree_room, no_address_limit)))
        return fail_with(EFI_LOAD_ERROR,
                         LEVEL_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
    if (!build_tree(tree.data(), contents))
        return fail_with(EFI_LOAD_ERROR,
                         LEVEL_ERROR "ERROR: Unable to construct new device tree.\n");

    memory_map_request final_map;
    exit_context context = {
        .runtime_descriptors = {first_map.map_buffer.get(), first_map.buffer_bytes},
        .runtime_count = 0,
        .new_tree = tree.data()};
    if (failed(exit_boot_services_with_map(image_handle, final_map, context, exit_map_callback)))
        return fail_with(EFI_LOAD_ERROR, LEVEL_ERROR "ERROR: Exit boot services failed.\n");

    first_map.map_buffer.keep();
    tree.keep();
    if (!flag_novamap)
        install_runtime_map(final_map, context.runtime_descriptors.data(), context.runtime_count);
    new_tree = tree.address();
    return EFI_SUCCESS;
}

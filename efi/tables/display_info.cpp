#include "efi/tables/display_info.h"

#include "efi/services/pool.h"

DisplayTable install_display_info_table() {
    PoolBuffer<display_info> record;
    if (failed(record.allocate(EfiRuntimeServicesData, sizeof *record)))
        return nullptr;
    *record = {};
    if (failed(record.install_as_table(display_info_table_guid)))
        return nullptr;
    return DisplayTable(record.get());
}

void remove_display_info_table(display_info* record) {
    if (!record)
        return;
    uninstall_table(display_info_table_guid);
    boot_services().FreePool(record);
}

#include "efi/tables/memreserve.h"

#include "efi/console/message.h"
#include "efi/services/pool.h"

void install_memreserve_header() {
    PoolBuffer<memreserve_header> header;
    if (failed(header.allocate(EfiLoaderData, sizeof *header))) {
        stub_message(LEVEL_ERROR "ERROR: Failed to allocate memreserve entry!\n");
        return;
    }

    *header = {};
    if (failed(header.install_as_table(memreserve_config_table_guid)))
        stub_message(LEVEL_ERROR "ERROR: Failed to install memreserve config table!\n");
}

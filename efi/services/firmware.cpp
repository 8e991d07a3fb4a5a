#include "efi/services/firmware.h"

#include <span>

EFI_SYSTEM_TABLE* stub_system_table = nullptr;

void* lookup_config_table(const EFI_GUID& guid) {
    for (const EFI_CONFIGURATION_TABLE& entry :
         std::span(stub_system_table->ConfigurationTable, stub_system_table->NumberOfTableEntries))
        if (entry.VendorGuid == guid)
            return entry.VendorTable;
    return nullptr;
}

EFI_STATUS install_table(const EFI_GUID& guid, void* table) {
    return boot_services().InstallConfigurationTable(&guid, table);
}

void uninstall_table(const EFI_GUID& guid) {
    install_table(guid, nullptr);
}

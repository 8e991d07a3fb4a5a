#include "efi/exit/pci_dma.h"

#include "efi/console/message.h"
#include "efi/services/handle_list.h"
#include "efi/uefi/pci_io.h"

namespace {

// 16-bit registers of the configuration space.
constexpr uint32_t command_register = 0x04, class_register = 0x0a;
constexpr uint16_t bus_master_enable = 1 << 2;
constexpr uint16_t class_vga = 0x0300, class_pci_bridge = 0x0604;

constexpr char cannot_locate[] = LEVEL_ERROR "ERROR: Failed to locate PCI I/O handles'\n";

EFI_PCI_IO_PROTOCOL* device_of(EFI_HANDLE handle) {
    EFI_PCI_IO_PROTOCOL* device = nullptr;
    return succeeded(handle_protocol(handle, EFI_PCI_IO_PROTOCOL_GUID, device)) ? device : nullptr;
}

bool read_register(EFI_PCI_IO_PROTOCOL& device, uint32_t offset, uint16_t& value) {
    return succeeded(device.Pci.Read(&device, EfiPciIoWidthUint16, offset, 1, &value));
}

bool is_behind_a_bridge(EFI_PCI_IO_PROTOCOL& device) {
    size_t segment = 0, bus = 0, number = 0, function = 0;
    return succeeded(device.GetLocation(&device, &segment, &bus, &number, &function)) && bus != 0;
}

// A VGA controller keeps its driver: the kernel may go on using the frame buffer.
void disconnect_drivers(EFI_HANDLE handle) {
    EFI_PCI_IO_PROTOCOL* device = device_of(handle);
    uint16_t device_class = 0;
    if (device && is_behind_a_bridge(*device) &&
        read_register(*device, class_register, device_class) && device_class != class_vga)
        boot_services().DisconnectController(handle, nullptr, nullptr);
}

void stop_bus_mastering_of_bridge(EFI_HANDLE handle) {
    EFI_PCI_IO_PROTOCOL* device = device_of(handle);
    uint16_t device_class = 0, command = 0;
    if (!device || !read_register(*device, class_register, device_class) ||
        device_class != class_pci_bridge)
        return;
    if (!read_register(*device, command_register, command) || !(command & bus_master_enable))
        return;

    command &= ~bus_master_enable;
    if (failed(device->Pci.Write(device, EfiPciIoWidthUint16, command_register, 1, &command)))
        stub_message(LEVEL_ERROR "ERROR: Failed to disable PCI busmastering\n");
}

}  // namespace

void quiesce_pci_dma() {
    size_t bytes = 0;
    const EFI_STATUS status = HandleList::probe(EFI_PCI_IO_PROTOCOL_GUID, bytes);
    if (status != EFI_BUFFER_TOO_SMALL) {
        if (failed(status) && status != EFI_NOT_FOUND)
            stub_message(cannot_locate);
        return;
    }

    HandleList handles;
    if (failed(handles.allocate(bytes))) {
        stub_message(LEVEL_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
        return;
    }
    if (failed(handles.fill(EFI_PCI_IO_PROTOCOL_GUID))) {
        stub_message(cannot_locate);
        return;
    }

    // The drivers go first, while their devices can still finish what they are doing.
    for (EFI_HANDLE handle : handles)
        disconnect_drivers(handle);
    for (EFI_HANDLE handle : handles)
        stop_bus_mastering_of_bridge(handle);
}

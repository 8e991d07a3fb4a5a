#include "efi/console/key_wait.h"

#include <memory>

#include "efi/services/firmware.h"

namespace {

constexpr uint64_t timer_units_per_microsecond = 10;

struct CloseEvent {
    void operator()(EFI_EVENT event) const { boot_services().CloseEvent(event); }
};

}  // namespace

EFI_STATUS read_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key) {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* input = stub_system_table->ConIn;
    if (!input)
        return EFI_UNSUPPORTED;

    EFI_EVENT timer = nullptr;
    EFI_STATUS status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
    if (failed(status))
        return status;
    const std::unique_ptr<OpaqueEvent, CloseEvent> timer_owner(timer);

    status =
        boot_services().SetTimer(timer, TimerRelative, microseconds * timer_units_per_microsecond);
    if (failed(status))
        return status;

    const EFI_EVENT events[] = {input->WaitForKey, timer};
    size_t index = 0;
    status = boot_services().WaitForEvent(std::size(events), events, &index);
    if (failed(status))
        return status;
    return index == 0 ? input->ReadKeyStroke(input, &key) : EFI_TIMEOUT;
}

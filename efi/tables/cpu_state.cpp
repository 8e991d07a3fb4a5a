#include "efi/tables/cpu_state.h"

#include "efi/console/message.h"
#include "efi/services/pool.h"
#include "efi/services/processor.h"
#include "include/arm.h"

namespace {

cpu_state_record* cpu_state_pointer = nullptr;

bool is_hyp_mode(uint32_t cpsr) {
    return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
}

uint32_t read_control_register(uint32_t cpsr) {
    return is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}

bool has_lpae() {
    constexpr uint32_t first_with_lpae = 5, last_with_lpae = 7;
    const uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA_MASK;
    return vmsa >= first_with_lpae && vmsa <= last_with_lpae;
}

}  // namespace

EFI_STATUS capture_entry_cpu_state() {
    const uint32_t cpsr = read_cpsr();
    const uint32_t control = read_control_register(cpsr);
    stub_message(LEVEL_INFO "Entering in %s mode with MMU %sabled\n",
                 is_hyp_mode(cpsr) ? "HYP" : "SVC", control & SCTLR_M ? "en" : "dis");

    PoolBuffer<cpu_state_record> record;
    EFI_STATUS status = record.allocate(EfiLoaderData, sizeof *record);
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: allocate_pool() failed\n");
    record->entry_cpsr = cpsr;
    record->entry_sctlr = control;

    status = install_table(cpu_state_table_guid, record.get());
    if (failed(status))
        return fail_with(status, LEVEL_ERROR "ERROR: install_configuration_table() failed\n");

    if (!has_lpae()) {
        stub_message(LEVEL_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
        uninstall_table(cpu_state_table_guid);
        return EFI_UNSUPPORTED;
    }

    cpu_state_pointer = record.get();
    record.keep();
    return EFI_SUCCESS;
}

void capture_exit_cpu_state() {
    cpu_state_pointer->exit_cpsr = read_cpsr();
    cpu_state_pointer->exit_sctlr = read_control_register(cpu_state_pointer->exit_cpsr);
}

# add_flat_binary(TARGET): names the program TARGET.elf and puts its bare bytes into TARGET.bin.
function(add_flat_binary target)
    set_target_properties(${target} PROPERTIES SUFFIX .elf)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" -O binary ${target}.elf ${target}.bin
        BYPRODUCTS ${target}.bin
        VERBATIM)
endfunction()

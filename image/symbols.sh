# Sourced by the scripts that look into a linked image.

# symbol ELF NAME: prints the symbol's value, or fails.
symbol() {
    arm-none-eabi-nm "$1" |
        awk -v name="$2" '$3 == name { print "0x" $1; found = 1 } END { exit !found }'
}

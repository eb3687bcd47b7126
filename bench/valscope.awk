# The bytes valscope writes for the benchmark's input, made by awk: the
# banner, each prompt with its echoed entry, the conversion line and the
# empty line after it, with CR LF line ends, and at the end of the input the
# last prompt and the report of error 62. Run with -v address=SSSS:OOOO, the
# address that valscope's own report names.
#
# The input holds what the benchmark writes and nothing else: one entry a
# line, a whole number in decimal or "&H" hexadecimal with the "&" suffix,
# never zero, the hexadecimal ones never above 7FFFFFFF, so no entry ends the
# run early or is answered with "Redo from start". Numbers are printed with
# "%.0f", since mawk's "%d" stops short of -2147483648.

BEGIN {
  printf "       Input value using <&H> prefix and <&> suffix if HEX\r\n"
  printf "                  Null or zero entry will end\r\n"
  for (i = 0; i < 16; i++) digit[substr("0123456789ABCDEF", i + 1, 1)] = i
}

# A number item: its sign (a blank when not negative), its digits, a blank.
function item(x) {
  return x < 0 ? sprintf("%.0f ", x) : sprintf(" %.0f ", x)
}

{
  entry = $0
  if (substr(entry, 1, 2) == "&H") {
    value = 0
    last = length(entry) - 1  # the "&" suffix follows the digits
    for (i = 3; i <= last; i++) value = value * 16 + digit[substr(entry, i, 1)]
  } else {
    value = entry + 0
  }
  # Quotients truncated toward zero; adding 0 turns a negative zero positive.
  kilo = int(value / 1024) + 0
  mega = int(value / 1048576) + 0
  printf "Value %s\r\n%s    %sK :%s    %sM :%s    %X\r\n\r\n", entry, item(value), item(kilo),
    item(value - kilo * 1024), item(mega), item(value - mega * 1048576),
    value < 0 ? value + 4294967296 : value
}

END {
  printf "Value \r\nError 62 occurred in module VALSCOPE at address %s\r\n", address
}

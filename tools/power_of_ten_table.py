#!/usr/bin/env python3
"""Prints the power-of-ten table of runtime/output/PowerOfTen.cpp.

Each entry is the double-extended value nearest to its power of ten: a 64-bit
significand with its top bit set and a 15-bit exponent biased by 16383, rounded
to nearest with ties to even. Exact rational arithmetic throughout.
"""
from fractions import Fraction

BIAS = 16383
POWERS = list(range(1, 8)) + list(range(8, 57, 8)) + list(range(64, 321, 64))


def nearest_extended(value: Fraction):
    """Returns (biased exponent, significand) of the extended value nearest to value > 0."""
    q = value.numerator.bit_length() - value.denominator.bit_length() - 63
    while value / Fraction(2) ** q >= 2**64:
        q += 1
    while value / Fraction(2) ** q < 2**63:
        q -= 1
    scaled = value / Fraction(2) ** q
    sig = scaled.numerator // scaled.denominator
    rest = scaled - sig
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and sig % 2 == 1):
        sig += 1
    if sig == 2**64:
        sig //= 2
        q += 1
    return q + 63 + BIAS, sig


def print_half(name: str, sign: int):
    print(f"  // {name}")
    for n in POWERS:
        exponent, sig = nearest_extended(Fraction(10) ** (sign * n))
        print(f"  {{false, {exponent}, 0x{sig:016X}}},  // 1E{sign * n}")


if __name__ == "__main__":
    print_half("10^1 .. 10^320", 1)
    print_half("10^-1 .. 10^-320", -1)

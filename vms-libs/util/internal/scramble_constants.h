// The fixed parameters of the device password scramble, shared with the device
// stand-in so both sides compute the same text. Read-only constants.
// Never log these values or anything scrambled with them.
#pragma once

namespace scramble_constants {

// 15 letters and digits.
constexpr char kKey[] = "BdvcuMxVTFH46UU";

// 255 letters and digits (58 different symbols); its length is the modulus.
constexpr char kTable[256] =
    "WpMcGNhtrVQfzN53Ltv6MDFFbP9RotwLKjyKNsqCLPpJL2pE7cCQm2HrfzqT78Ue"
    "RUL4xuaNHZH3qnRAJfUxiddBkow22BBi7CrgqpLHXnQawuxvrZ8wj5XLRWwqz3QR"
    "LmE5bpiYR5WKT8kpFoxjwhHCAMKu8HZ4SKUaLSVFuNh6mXUtcrpYpi3Ebx8RsMQa"
    "xjxMDZUUmraoQWRowyBK2VGjoSTXdYWDevNc9FnDPpYqIkDyQeuKRYH2kLtuqt3";

// Stands in for the missing character of the shorter operand.
constexpr unsigned char kFiller = 0x5A;

static_assert(sizeof(kKey) == 16, "the key has 15 characters");
static_assert(sizeof(kTable) == 256 && kTable[255] == '\0', "the table has 255 characters");

}  // namespace scramble_constants

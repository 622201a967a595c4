// Text validators for account names, phone and tax numbers and MAC addresses,
// the password-strength grader and the web-mail login lookup. Stateless and
// thread-safe; texts are caller-owned and zero-terminated.
#pragma once
#include <cstdint>

// The login page of the address's web-mail provider into out (64 bytes);
// 0, or -1 (out untouched) for no '@' or an unknown domain.
int webmail_login_url(const char* address, char* out);
// -1 empty, 0 weak, 1 medium, 2 strong (threshold 10 grades by classes only).
int password_strength(const char* text, int threshold);
// 1 valid, 0 not.
int is_digit_string(const char* text);
int is_phone_digits(const char* text);
int is_mobile_number(const char* text);
int is_email_address(const char* text);
int is_tax_number(const char* text);
// Six two-digit hex groups separated by '-' or ':'; the 48-bit value, or 0.
uint64_t mac_text_to_u48(const char* text);

// The device password scramble: a fixed, keyed character substitution that devices
// expect in place of the clear password. It is password-equivalent, not protection:
// never log its result. Reentrant; the parameters are read-only constants.
#pragma once

// Writes max(strlen(clear), 15) letters and digits and a terminator into out,
// which must hold that many bytes plus one. A null clear counts as empty. Always 0.
int device_password_scramble(const char* clear, char* out);

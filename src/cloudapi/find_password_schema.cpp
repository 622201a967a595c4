// The account-recovery schema: the five signed requests of recovery by
// telephone number and the English message tables.
#include "cloudapi/service_schemas.h"

#include "cloudapi/schema_lines.h"

namespace {

// Row width of the comm table. That table's first line, 5 6 0 0, declares five comms, at most six
// keys in one comm, and no groups; register is the comm with six, so a seventh key there means
// raising the 6 as well as register's own count. Lengths follow the type: vCode 6 6 takes exactly
// six digits, while requestReset alone accepts an empty uPhone, since its minimum is 0 and the
// other four use 1.
constexpr int kCommLineWidth = 256;
// Messages get wider rows than comms; load and reload must both pass this width with kMessages.
constexpr int kMessageLineWidth = 512;

// The request time goes into the URL, so the schema takes digits only.
const char* const kComms[] = {
    "start comm 5 6 0 0",
    "requestReset 3",
    "sendSMS 3",
    "verify 3",
    "register 3",
    "resetPass 3",
    "end comm",
    "start comm requestReset 2 0 0",
    "uPhone 1 c 0 11",
    "timespan 3 cd 1 14",
    "end comm requestReset",
    "start comm sendSMS 2 0 0",
    "uPhone 1 cn8 1 11",
    "timespan 3 cd 1 14",
    "end comm sendSMS",
    "start comm verify 3 0 0",
    "uPhone 1 cn8 1 11",
    "vCode 1 cd 6 6",
    "timespan 3 cd 1 14",
    "end comm verify",
    "start comm register 6 0 0",
    "uPhone 1 cn8 1 11",
    "uName 1 cn6 1 50",
    "uCompany 1 cn6 0 50",
    "uAddress 1 cn6 1 50",
    "uType 1 c 1 50",
    "timespan 3 cd 1 14",
    "end comm register",
    "start comm resetPass 4 0 0",
    "uPhone 1 cn8 1 11",
    "uSecurityCode 1 cn7 9 9",
    "uPassword 2 c 0 8",
    "timespan 3 cd 1 14",
    "end comm resetPass",
    nullptr,
};

// Three sections, each opening with its number of rows: 5, 19 and 24. Success rows are keyed by
// comm, server errors by code alone, so those texts are shared by the five requests, and property
// errors by comm, key and code. uCompany has no -7 row, the one asking for input, because its
// minimum length is 0, whereas uName and uAddress need at least one character. For vCode and
// uSecurityCode the codes share one text except -7, which asks the user to enter the value.
const char* const kMessages[] = {
    "start successMessage 5",
    "requestReset Success",
    "sendSMS Success",
    "verify Success",
    "register Success",
    "resetPass Success",
    "end successMessage",
    "start serverErrorMessage 19",
    "-1 1 Request too frequent",
    "-2 1 Incomplete required parameters",
    "-3 1 Action does not exist.",
    "-4 1 Parameter format incorrect",
    "-5 1 Request expired.",
    "-6 1 Failed to verify signature.",
    "-7 1 Grpc service error, please try again later.",
    "-8 1 Login timeout (7 days)",
    "-9 1 Invalid phone number",
    "-10 1 SMS messages sent too frequently or exceeded the limit.",
    "-11 1 Verification code sent too frequently. Please try again in 24 hours.",
    "-12 1 Incomplete required information",
    "-13 1 Login expired",
    "-14 1 The server is busy.",
    "-15 1 You have reached the limit for retrieving the password.(100)",
    "-16 1 Verification code expired (10min)",
    "-17 1 Verification code incorrect ",
    "-18 1 Please use HTTPS protocol.",
    "-19 1 Incorrect. Please re-enter.",
    "end serverErrorMessage",
    "start propertyErrorMessage 24",
    "register uName -2 1 Invalid input",
    "register uName -4 1 Length exceeds the limit.",
    "register uName -7 1 Please enter the name.",
    "register uName -8 1 The name cannot be all spaces.",
    "register uCompany -2 1 Invalid input",
    "register uCompany -4 1 Length exceeds the limit.",
    "register uAddress -2 1 Invalid input",
    "register uAddress -4 1 Length exceeds the limit.",
    "register uAddress -7 1 Please enter the address.",
    "register uAddress -8 1 Address cannot be all spaces.",
    "verify vCode -2 1 Verification code incorrect ",
    "verify vCode -3 1 Verification code incorrect ",
    "verify vCode -4 1 Verification code incorrect ",
    "verify vCode -5 1 Verification code incorrect ",
    "verify vCode -6 1 Verification code incorrect ",
    "verify vCode -8 1 Verification code incorrect ",
    "verify vCode -7 1 Please enter the verification code.",
    "resetPass uSecurityCode -2 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -3 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -4 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -5 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -6 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -8 1 Invalid security code or password recovery string",
    "resetPass uSecurityCode -7 1 Please enter the 9-digit security code/password recovery string starting with A.",
    "end propertyErrorMessage",
    nullptr,
};

}  // namespace

namespace cloudapi {

// Loads comms and messages together, each table with its own width, and returns the helper's
// result unchanged.
int LoadFindPasswordSchema(CommConfig* schema) {
  return LoadSchemaLines(schema, kComms, kCommLineWidth, kMessages, kMessageLineWidth);
}

// The language is ignored because English is the only table here, so a language switch puts the
// same messages back.
int ReloadFindPasswordMessages(CommConfig* schema, int /*language*/) {
  return ReloadSchemaMessageLines(schema, kMessages, kMessageLineWidth);
}

}  // namespace cloudapi

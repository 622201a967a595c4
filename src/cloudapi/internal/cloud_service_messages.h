// The property-error texts of the value-added service schema, one row per
// interface language (cloud_service_messages_text.cpp). Constant data.
#pragma once
#include "cloudapi/cloud_service_schema.h"

namespace cloudapi_internal {

// The three property errors of a friend's alias in one interface language.
struct AliasMessages {
  const char* invalid;  // -2: a character the alias may not hold
  const char* length;   // -4: longer than 32 characters
  const char* spaces;   // -8: spaces only
};
extern const AliasMessages kCloudServiceAliasMessages[cloudapi::kCloudServiceLanguageCount];

}  // namespace cloudapi_internal

// The commands of the Auth handler: the service endpoint, the region and the account's
// credentials with the service.
#pragma once

#include "plugin/commands/registry.h"

namespace tq::plugin::commands::auth {

void API(Invocation& in);
void Regions(Invocation& in);
void Region(Invocation& in);
void RegionSet(Invocation& in);

void APIKeyReset(Invocation& in);
void CredentialsSet(Invocation& in);
void CredentialsUnset(Invocation& in);

}  // namespace tq::plugin::commands::auth

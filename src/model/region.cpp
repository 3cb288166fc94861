#include "model/region.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kRegionMembers[] = {
    {"name", &Region::name},
    {"alias", &Region::alias},
    {"cfURL", &Region::cf_url},
};

const Field kRegionsMembers[] = {
    {"regions", &Regions::regions, kRegionFields},
};

}  // namespace

const FieldTable kRegionFields{"Region", kRegionMembers};
const FieldTable kRegionsFields{"Regions", kRegionsMembers};

Json ToJSON(const Region& region) {
  return EncodeFields(kRegionFields, &region);
}

Json ToJSON(const Regions& regions) {
  return EncodeFields(kRegionsFields, &regions);
}

MaybeError FromJSON(const Json& json, Region* out) {
  *out = Region{};
  return DecodeFields(json, kRegionFields, out);
}

MaybeError FromJSON(const Json& json, Regions* out) {
  *out = Regions{};
  return DecodeFields(json, kRegionsFields, out);
}

}  // namespace tq::model

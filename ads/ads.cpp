#include "ads/ads.hpp"

namespace brisamo::ads {

void add_kinds(std::vector<Kind>& /*kinds*/) {}

}  // namespace brisamo::ads

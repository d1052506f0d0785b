#pragma once
// The pages' own origin is the only one that reaches a window or the page
// bridge. Every backend applies the same rule: a window loads documents of
// its own origin only (whatever asks: a dropped link, a clicked link, a
// script, a form), the bridge is given to documents of that origin only,
// and every page call is checked against the origin of the document that
// sent it.

#include <optional>
#include <string>
#include <string_view>

#include "peloryn/result.h"

namespace peloryn::shell {

// "scheme://host[:port]" of an absolute hierarchical URL, scheme and host
// in lower case; none for a URL without a plain authority (no "//", a user
// part, an empty host) or one that is not absolute.
std::optional<std::string> origin_of(std::string_view url);

// Does the URL name a document of the origin `own` ("peloryn://localhost")?
bool is_own_origin(std::string_view url, std::string_view own);

// A page call (a command or a shell operation named `call`) from a window
// labelled `label` whose document is at `document_url`: refused with the
// page capability's error unless the document is of the origin `own`.
Status check_call_origin(std::string_view document_url, std::string_view own,
                         std::string_view label, std::string_view call);

// The documents of the origin `own` as a URL pattern ("peloryn://localhost/*"),
// for an engine's script allow list.
std::string own_documents_pattern(std::string_view own);

}  // namespace peloryn::shell

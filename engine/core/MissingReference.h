#pragma once
// A reference a component needs, found unset at run time, is a configuration error of the scene:
// it is logged once per component and message, however many frames the reference stays unset,
// and counted as a content error of the run (World::ReportContentError).
#include <string_view>

namespace kw {

class Component;

// Logs "<Type> on <path>: <name> is not set; <consequence>" as an error the first time this
// component reports this name with this consequence (one missing reference that stops two steps
// is reported for each). The name is the field ("door"), a list ("Levels"), a field of
// another component ("charSound.adimSesi") or a registration ("CameraManager.manager").
void ReportMissing(const Component& owner, std::string_view name, std::string_view consequence);

// The same for any other configuration of the scene that cannot work: logs "<Type> on <path>:
// <what>" the first time this component reports it ("Chars[0] (templates/x.json) cannot be placed;
// no character is created"). Both begin with the file of the object's scene when it has one.
void ReportMisconfigured(const Component& owner, std::string_view what);

}  // namespace kw

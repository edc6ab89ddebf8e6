/*
 * Describes each remote operation as constant data and offers the lookups over it. Every parameter
 * list is a static array, and a row of kOperations ties an Op number and a wire name to a result
 * type, a span over one of those arrays and a flag. A decoder goes from name to row with
 * findOperation, while code that already holds an Op gets the row by position through
 * operationSpec. Rows must therefore stay in the order of the Op enumeration. Spans and returned
 * pointers refer to static storage, so they stay valid for the whole run and can be read without
 * locking.
 */
#include "remote/soap_operations.h"

#include <array>

namespace vx::remote {
namespace {

using T = SoapType;
using D = ParamDir;

constexpr ParamSpec kNone[] = {{"", T::Int}};  // never read: spans below take 0 of it

// Row order matters for results: the answer lists them as they stand here, so moving a row changes
// the bytes sent. Arguments of a request are matched by name instead, which makes the spelling
// part of the contract.
constexpr ParamSpec kConfig[] = {{"ALines", T::Int, D::Out},
                                 {"ACols", T::Int, D::Out},
                                 {"AScreenWidth", T::Int, D::Out},
                                 {"AScreenHeight", T::Int, D::Out}};
// Starts with the four rows of kConfig in the same order, then adds its own; AFullMode is the one
// Bool among Ints.
constexpr ParamSpec kConfigEx[] = {
    {"ALines", T::Int, D::Out},     {"ACols", T::Int, D::Out},      {"AScreenWidth", T::Int, D::Out},
    {"AScreenHeight", T::Int, D::Out}, {"ALineSpc", T::Int, D::Out}, {"AColSpc", T::Int, D::Out},
    {"AFullWidth", T::Int, D::Out}, {"AFullHeight", T::Int, D::Out}, {"AFullMode", T::Bool, D::Out}};
// A row without a direction takes the ParamSpec default, In, so both of these are sent by the
// caller and not returned.
constexpr ParamSpec kSetConfig[] = {{"ALines", T::Int}, {"ACols", T::Int}};
// For GetControllerInput the request carries just Index, and the answer carries return, AChannel,
// ASubChannel, AName, AType and ATypeIndex.
constexpr ParamSpec kInput[] = {{"Index", T::Int},
                                {"AChannel", T::Int, D::Out},
                                {"ASubChannel", T::Int, D::Out},
                                {"AName", T::String, D::Out},
                                {"AType", T::String, D::Out},
                                {"ATypeIndex", T::Int, D::Out}};
// Same rows as kInput with IsActive appended; a parameter added to one list does not reach the
// other.
constexpr ParamSpec kInput2[] = {{"Index", T::Int},
                                 {"AChannel", T::Int, D::Out},
                                 {"ASubChannel", T::Int, D::Out},
                                 {"AName", T::String, D::Out},
                                 {"AType", T::String, D::Out},
                                 {"ATypeIndex", T::Int, D::Out},
                                 {"IsActive", T::Bool, D::Out}};
// Shared by GetAllControllerInputs and GetAllDecoderSources, so an edit here changes the messages
// of both.
constexpr ParamSpec kInputsOut[] = {{"AInputs", T::String, D::Out}};
constexpr ParamSpec kChannel[] = {{"AChannel", T::Int}, {"ASubChannel", T::Int}};
constexpr ParamSpec kInputName[] = {{"Index", T::Int}, {"AName", T::String}};
constexpr ParamSpec kWindow[] = {{"Index", T::Int},
                                 {"AWndId", T::Int, D::Out},
                                 {"ACaption", T::String, D::Out},
                                 {"AChannel", T::Int, D::Out},
                                 {"ASubChannel", T::Int, D::Out},
                                 {"ALeft", T::Int, D::Out},
                                 {"ATop", T::Int, D::Out},
                                 {"AWidth", T::Int, D::Out},
                                 {"AHeight", T::Int, D::Out},
                                 {"AZOrder", T::Int, D::Out}};
constexpr ParamSpec kWindowsOut[] = {{"AWindows", T::String, D::Out}};
// Shared by IndexOfWindow and CloseWindow.
constexpr ParamSpec kWndId[] = {{"AWndId", T::Int}};
// All seven are var parameters: the answer carries each back (AWndId as the id used).
constexpr ParamSpec kCreate[] = {{"AWndId", T::Int, D::InOut},  {"AChannel", T::Int, D::InOut},
                                 {"ASubChannel", T::Int, D::InOut}, {"ALeft", T::Int, D::InOut},
                                 {"ATop", T::Int, D::InOut},    {"AWidth", T::Int, D::InOut},
                                 {"AHeight", T::Int, D::InOut}};
constexpr ParamSpec kWndInput[] = {{"AWndId", T::Int}, {"AChannel", T::Int}, {"ASubChannel", T::Int}};
constexpr ParamSpec kWndPos[] = {{"AWndId", T::Int},
                                 {"ALeft", T::Int},
                                 {"ATop", T::Int},
                                 {"AWidth", T::Int},
                                 {"AHeight", T::Int}};
constexpr ParamSpec kWndZ[] = {{"AWndId", T::Int}, {"AZOrder", T::Int}};
constexpr ParamSpec kFindInput[] = {{"IDStr", T::String},
                                    {"AChannel", T::Int, D::Out},
                                    {"ASubChannel", T::Int, D::Out}};
constexpr ParamSpec kShown[] = {{"IDStr", T::String}, {"AInputs", T::String, D::Out}};
// Shared by IsDecoderSourceMatchInput and SwitchDecorderSourceToInput, a query and a change that
// take the same arguments.
constexpr ParamSpec kSourceInput[] = {{"IDStr", T::String}, {"AChannel", T::Int}, {"ASubChannel", T::Int}};
constexpr ParamSpec kScene[] = {{"Index", T::Int},
                                {"ASceneId", T::Int, D::Out},
                                {"ASceneName", T::String, D::Out}};
constexpr ParamSpec kScenesOut[] = {{"AScenes", T::String, D::Out}};
// Shared by RecallScene and RecallLargeScreen.
constexpr ParamSpec kSceneId[] = {{"ASceneId", T::Int}};
constexpr ParamSpec kSceneEx[] = {{"ASceneId", T::Int}, {"AWindows", T::String, D::Out}};
constexpr ParamSpec kSaveScene[] = {{"ASceneId", T::Int}, {"ASceneName", T::String}};
constexpr ParamSpec kProject[] = {{"Index", T::Int},
                                  {"AProjectId", T::Int, D::Out},
                                  {"AProjectName", T::String, D::Out}};
constexpr ParamSpec kProjectsOut[] = {{"AProjects", T::String, D::Out}};
constexpr ParamSpec kProjectId[] = {{"AProjectId", T::Int}};
constexpr ParamSpec kPreview[] = {{"IP", T::String, D::Out}};
constexpr ParamSpec kGroup[] = {{"AGroup", T::Int}};

// C++ has no arrays of length zero, so the empty list is a span of length 0 over a dummy row.
// Naming kNone directly in the table would convert to a span of length 1 and give the operation an
// unnamed Int parameter.
constexpr std::span<const ParamSpec> none() {
    return std::span<const ParamSpec>(kNone, 0);
}

// The position of a row is its Op value minus one; insert or move a row here and in the
// enumeration together. Each array converts to a span that takes its length along, so a list can
// grow without touching its row. The last column is changesState.
constexpr OperationSpec kOperations[] = {
    {Op::GetControllerConfig, "GetControllerConfig", T::Bool, kConfig, false},
    {Op::GetControllerConfigEx, "GetControllerConfigEx", T::Bool, kConfigEx, false},
    {Op::SetControllerConfig, "SetControllerConfig", T::Bool, kSetConfig, false},
    {Op::GetControllerInputCount, "GetControllerInputCount", T::Int, none(), false},
    {Op::GetControllerInput, "GetControllerInput", T::Bool, kInput, false},
    {Op::GetControllerInput2, "GetControllerInput2", T::Bool, kInput2, false},
    {Op::GetAllControllerInputs, "GetAllControllerInputs", T::Int, kInputsOut, false},
    {Op::GetAllDecoderSources, "GetAllDecoderSources", T::Int, kInputsOut, false},
    {Op::IndexOfInput, "IndexOfInput", T::Int, kChannel, false},
    {Op::SetControllerInputName, "SetControllerInputName", T::Bool, kInputName, true},
    {Op::GetWindowCount, "GetWindowCount", T::Int, none(), false},
    {Op::GetWindow, "GetWindow", T::Bool, kWindow, false},
    {Op::GetAllWindows, "GetAllWindows", T::Int, kWindowsOut, false},
    {Op::IndexOfWindow, "IndexOfWindow", T::Int, kWndId, false},
    {Op::CreateWindow, "CreateWindow", T::Bool, kCreate, true},
    {Op::CloseWindow, "CloseWindow", T::Bool, kWndId, true},
    {Op::CloseAllWindows, "CloseAllWindows", T::Bool, none(), true},
    {Op::SetWindowInput, "SetWindowInput", T::Bool, kWndInput, true},
    {Op::SetWindowPos, "SetWindowPos", T::Bool, kWndPos, true},
    {Op::SetWindowZOrder, "SetWindowZOrder", T::Bool, kWndZ, true},
    {Op::FindValidInputForDecorderSource, "FindValidInputForDecorderSource", T::Bool, kFindInput,
     false},
    {Op::GetShownDecorderInputs, "GetShownDecorderInputs", T::Int, kShown, false},
    {Op::IsDecoderSourceMatchInput, "IsDecoderSourceMatchInput", T::Bool, kSourceInput, false},
    {Op::SwitchDecorderSourceToInput, "SwitchDecorderSourceToInput", T::Bool, kSourceInput, true},
    {Op::GetSceneCount, "GetSceneCount", T::Int, none(), false},
    {Op::GetScene, "GetScene", T::Bool, kScene, false},
    {Op::GetAllScenes, "GetAllScenes", T::Int, kScenesOut, false},
    {Op::RecallScene, "RecallScene", T::Bool, kSceneId, true},
    {Op::RecallSceneEx, "RecallSceneEx", T::Bool, kSceneEx, true},
    {Op::SaveScene, "SaveScene", T::Bool, kSaveScene, true},
    {Op::GetProjectCount, "GetProjectCount", T::Int, none(), false},
    {Op::GetProject, "GetProject", T::Bool, kProject, false},
    {Op::GetAllProjects, "GetAllProjects", T::Int, kProjectsOut, false},
    {Op::RecallProject, "RecallProject", T::Bool, kProjectId, true},
    {Op::OpenLargeScreen, "OpenLargeScreen", T::Bool, none(), true},
    {Op::CloseLargeScreen, "CloseLargeScreen", T::Bool, none(), true},
    {Op::RecallLargeScreen, "RecallLargeScreen", T::Bool, kSceneId, true},
    {Op::GetPreviewSetting, "GetPreviewSetting", T::Bool, kPreview, false},
    {Op::GetCurrentGroup, "GetCurrentGroup", T::Int, none(), false},
    {Op::SetCurrentGroup, "SetCurrentGroup", T::Bool, kGroup, true},
    {Op::IsValidGroup, "IsValidGroup", T::Bool, kGroup, false},
};
// Catches a row added or dropped without the count being updated. It does not compare the order
// with Op, so two swapped rows would still compile and operationSpec would return the wrong one.
static_assert(std::size(kOperations) == 41);

}  // namespace

std::span<const OperationSpec> operations() {
    return kOperations;
}

// Scans the table and compares whole names with case, so "getscene" finds nothing and "GetScene"
// is not confused with "GetSceneCount". The pointer refers into the static table and must not be
// deleted.
const OperationSpec* findOperation(QStringView name) {
    for (const OperationSpec& o : kOperations) {
        if (name == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

// Indexes directly without a search: CreateWindow is 15, so it reads element 14. There is no range
// check, so the argument must be one of the named Op values; a number cast from elsewhere has to
// be checked first.
const OperationSpec& operationSpec(Op op) {
    return kOperations[static_cast<int>(op) - 1];
}

const char* xsdTypeName(SoapType type) {
    switch (type) {
        case SoapType::Int:
            return "xsd:int";
        case SoapType::Bool:
            return "xsd:boolean";
        case SoapType::String:
            return "xsd:string";
    }
    // Reached just for a value outside the enumeration, since each named type returns above.
    return "xsd:string";
}

}  // namespace vx::remote

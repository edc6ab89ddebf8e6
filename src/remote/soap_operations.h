#pragma once
// The operations of the remote-control web service `IVeltrixer`, in slot order: name, result
// type and parameters (type and direction). The SOAP codec, the dispatcher and the WSDL all
// read this one table.

#include <QString>
#include <span>

namespace vx::remote {

enum class SoapType { Int, Bool, String };
enum class ParamDir { In, Out, InOut };

struct ParamSpec {
    const char* name;
    SoapType type;
    ParamDir dir = ParamDir::In;
};

// Operation numbers as the table lists them (slot order, from 1).
enum class Op {
    GetControllerConfig = 1,
    GetControllerConfigEx,
    SetControllerConfig,
    GetControllerInputCount,
    GetControllerInput,
    GetControllerInput2,
    GetAllControllerInputs,
    GetAllDecoderSources,
    IndexOfInput,
    SetControllerInputName,
    GetWindowCount,
    GetWindow,
    GetAllWindows,
    IndexOfWindow,
    CreateWindow,
    CloseWindow,
    CloseAllWindows,
    SetWindowInput,
    SetWindowPos,
    SetWindowZOrder,
    FindValidInputForDecorderSource,
    GetShownDecorderInputs,
    IsDecoderSourceMatchInput,
    SwitchDecorderSourceToInput,
    GetSceneCount,
    GetScene,
    GetAllScenes,
    RecallScene,
    RecallSceneEx,
    SaveScene,
    GetProjectCount,
    GetProject,
    GetAllProjects,
    RecallProject,
    OpenLargeScreen,
    CloseLargeScreen,
    RecallLargeScreen,
    GetPreviewSetting,
    GetCurrentGroup,
    SetCurrentGroup,
    IsValidGroup,
};

struct OperationSpec {
    Op op;
    const char* name;
    SoapType result;
    std::span<const ParamSpec> params;
    bool changesState;  // needs the caller's rights to act (wall, names, scenes, plans)
};

inline constexpr char kServiceName[] = "IVeltrixer";
// The target namespace of the messages and the WSDL.
inline constexpr char kServiceNamespace[] = "urn:VXService-IVeltrixer";

std::span<const OperationSpec> operations();
// Exact name (letter case significant, as SOAP names are); null when unknown.
const OperationSpec* findOperation(QStringView name);
const OperationSpec& operationSpec(Op op);

// "xsd:int", "xsd:boolean", "xsd:string".
const char* xsdTypeName(SoapType type);

}  // namespace vx::remote

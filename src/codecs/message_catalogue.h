#pragma once
// The codec messages the console sends: one row per message type with the shape of its answer.
// The client checks every answer against its row; the answer's type is always the request's
// type + 1.

#include <QString>
#include <span>

namespace vx::codecs {

enum class ReplyForm {
    ResultCode,    // "Param" is the integer result: 0 done, a positive error code
    List,          // "Param" must be a non-empty array
    AnyList,       // "Param" is read as an array when it is one (anything else: no data)
    Object,        // "Param" is read as an object when it is one
    ObjectOrCode,  // "Param" is an object, or a number that is an error code
    Params,        // the data is under "Params"
};

struct MessageRow {
    int type;
    const char* method;
    ReplyForm form;
    bool hasParam;       // the request carries "Param"
    bool accountFields;  // user names and passwords (coded) travel in it
};

std::span<const MessageRow> messageCatalogue();
// The row of a request type; nullptr when the console does not send it.
const MessageRow* findMessage(int type);

}  // namespace vx::codecs

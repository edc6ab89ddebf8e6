/*
 * Turns an errno into text in two steps: a switch chooses the name of a table row, and tableText()
 * gives that row's text. Codes without a name get the C library's message. A new name in the
 * switch needs its row in the table as well.
 */
#include "foundation/app/system_error_text.h"

#include "foundation/lang/text_table.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace vx {
namespace {

constexpr std::array<TranslatedText, 5> kSystemErrorTexts{{
    {"SSysErrNoSpace", u"磁盘空间不足", "no space left on the disk"},
    {"SSysErrNoRights", u"没有权限", "no rights"},
    {"SSysErrReadOnly", u"文件系统是只读的", "the file system is read-only"},
    {"SSysErrNotFolder", u"路径中的一项不是文件夹", "a part of the path is not a folder"},
    {"SSysErrExists", u"已经存在", "it exists already"},
}};

// A used-up quota (EDQUOT) reads like a full disk. nullptr sends the caller to the system's own
// text.
const char* systemErrorName(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "SSysErrNoSpace";
        case EACCES:
        case EPERM:
            return "SSysErrNoRights";
        case EROFS:
            return "SSysErrReadOnly";
        case ENOTDIR:
            return "SSysErrNotFolder";
        case EEXIST:
            return "SSysErrExists";
        default:
            return nullptr;
    }
}

}  // namespace

QString systemErrorText(int error) {
    // Static, so each call hands tableText() the same flag.
    static std::once_flag registered;
    if (const char* name = systemErrorName(error))
        return tableText(kSystemErrorTexts, registered, name);
    return QString::fromLocal8Bit(::strerror(error));
}

std::span<const TranslatedText> systemErrorTexts() {
    return kSystemErrorTexts;
}

}  // namespace vx

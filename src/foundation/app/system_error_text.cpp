#include "foundation/app/system_error_text.h"

#include "foundation/lang/lang_mgr.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace vx {
namespace {

constexpr std::array<RegisteredText, 5> kSystemErrorTexts{{
    {"SSysErrNoSpace", u"磁盘空间不足"},
    {"SSysErrNoRights", u"没有权限"},
    {"SSysErrReadOnly", u"文件系统是只读的"},
    {"SSysErrNotFolder", u"路径中的一项不是文件夹"},
    {"SSysErrExists", u"已经存在"},
}};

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
    static const bool registered = [] {
        registerLanguageTexts(kSystemErrorTexts);
        return true;
    }();
    (void)registered;
    if (const char* name = systemErrorName(error))
        return resText(name);
    return QString::fromLocal8Bit(::strerror(error));
}

std::span<const RegisteredText> systemErrorTexts() {
    return kSystemErrorTexts;
}

}  // namespace vx

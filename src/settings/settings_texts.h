#pragma once
// The message texts of the controller settings dialogs. Each is a registered resource text
// (so a language translates it) with the system's own Chinese text as its built-in form.

#include "settings/ctrl_network.h"

#include <QString>

namespace vx::settings_text {

using vx::CtrlNetworkFault;

QString invalidIP();       // "IP 地址格式不正确！"
QString invalidMac();      // "Mac 地址不正确，请先选择或读取设备参数！"
QString comNameEmpty();    // "控制器使用的 COM 口为空，请重新设置！"
QString setNetworkDone();  // "修改控制器网络设置完成！"
QString tcpToUdpQuery();   // the question when TCP is switched off on closing
QString resetQuery();      // "确定要恢复默认设置吗？..."
QString notSupported();    // "该设备不支持此功能！"
// "The list is full: %d answers are listed, %d more were not" after a controller search.
QString searchListFull(int listed, int leftOut);
// After a controller search: `count` answers were no network record for that reason and are
// not listed (the text of one answer when `count` is 1).
QString searchAnswersMalformed(CtrlNetworkFault why, int count);
QString readFailed();  // "从设备中读取信息失败，请检查设备状态和通讯设置！"
QString readFailedOffer();  // the same with the offer of the communication settings
QString actionDone();       // "操作成功！"
QString actionFailed();     // "操作失败！"
// A setting the controller did not answer: it may still take effect; read again on answer.
QString noAnswerMayTakeEffect();
// The loop-out port's rate as read after such a setting.
QString loopOutBaudNow(int baud);
QString needAdmin();        // "你的权限不够，只有管理员才可以进行本项操作！"
QString advanced();         // "高级"
QString unknownType();      // "未知类型"
QString allPortsBusyFormat();  // "所有的控制器 %s 输入端口都已开窗使用，..."
QString openDelayFormat();     // "开机倒计时 %d 秒"
QString closeDelayFormat();    // "关机倒计时 %d 秒"

}  // namespace vx::settings_text

#pragma once
// One e-mail as the console sends it: plain text body in the GB2312 character set, optional
// file attachments (application/octet-stream, base64), rendered to the bytes handed to the
// SMTP server after DATA.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

struct MailMessage {
    QString sender;  // "Name <address>" or a bare address
    QStringList recipients;
    QStringList copyRecipients;
    QString subject;
    QString body;
    QStringList attachments;  // file paths
};

// Splits an attachment list: items end at ";", blanks and line breaks; an item may be wrapped
// in double quotes. Empty items are dropped.
QStringList splitMailList(QStringView text);

// Splits a recipient or copy list into its addresses, each "Name <address>" or a bare
// address. Items end at ";", ",", line breaks (and the full-width "；" and "，"), and between
// bare addresses at blanks; "Name <address>" is one item whatever its name holds: words,
// a quoted name ("Wall, Ops" <a@x.cn>, with \" or "" for a quote inside) or Chinese. A whole
// item wrapped in double quotes ("Li Lei <li@x.cn>", as older lists write them) is one item.
// Name words without an address, an unclosed quote or "<" refuse the whole list: nullopt, and
// `error` gets the reason in the current language. Empty items are dropped.
std::optional<QStringList> splitMailRecipients(QStringView text, QString* error = nullptr);

// The sender used when the caller gives none: the user name when it holds "@", else the user
// name, "@" and the host name after its first "." (the whole host name when it has no ".").
// A given sender wins.
QString mailSender(const QString& sender, const QString& userName, const QString& host);

// The address part of "Name <address>", or the trimmed text itself.
QString mailAddressOf(const QString& text);

// Why an address item ("Name <address>" or an address) cannot be used, in the current
// language: control characters anywhere (a line break would add SMTP commands or headers, a
// tab would split it), an address part that is not ASCII, or one that is no address at all
// (not local@domain, blanks or list characters in it). Empty when it can be used.
QString mailAddressRefusal(const QString& text);

// The message bytes (headers, blank line, body) with CR LF lines. Every address must pass
// mailAddressRefusal (else nullopt with its reason); display names are written as RFC 2047
// words when not ASCII and quoted when they hold a comma, quote or other special character. Attachments are read from
// disk; nullopt with `error` set when one cannot be read.
std::optional<QByteArray> renderMailMessage(const MailMessage& message, QString* error = nullptr,
                                            const QDateTime& date = QDateTime::currentDateTime());

}  // namespace vx

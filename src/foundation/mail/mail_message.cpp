/*
 * Turns typed address lists into items, checks the items and renders a message to the bytes sent
 * after DATA. A recipient list is first cut into tokens, which are then grouped into items of a
 * name and an address. An item carries its name without the quotes it was typed with, and
 * rendering puts them back where the header needs them. Splitting does not judge the address
 * inside angle brackets; that is left to mailAddressRefusal, which rendering calls for the sender
 * and each recipient. Failures give nullopt and, when the caller passed `error`, a reason in the
 * current language.
 */
#include "foundation/mail/mail_message.h"

#include "foundation/app/file_io.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"
#include "foundation/text/gbk_codec.h"

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <vector>

namespace vx {
namespace {

// Handed to readWholeFile for each attachment on its own, not for their sum.
constexpr qint64 kMaxAttachmentBytes = qint64{64} * 1024 * 1024;

// Besides characters above 0x7E, control characters other than the tab also count as not ASCII. A
// subject with a line break is therefore written as an encoded word and cannot start a header line
// of its own.
bool isAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t'))
            return false;
    }
    return true;
}

// An RFC 2047 encoded word in GB2312 (GBK holds it), or the text itself when plain ASCII.
QByteArray headerText(const QString& text) {
    if (isAscii(text))
        return text.toLatin1();
    return "=?GB2312?B?" + gbk::encode(text).toBase64() + "?=";
}

// Cuts the base64 text into lines of 76 characters, the longest MIME allows. 100 bytes become 136
// characters, a line of 76 and one of 60. Each line, the last included, ends with CR LF, so a
// boundary line can follow directly; empty data gives no line.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

constexpr TranslatedText kMailTexts[] = {
    {"sMail_AddressControl", u"邮件地址“%s”含有换行等控制字符，邮件未发送。",
     "The mail address \"%s\" holds line breaks or other control characters; the mail was not sent."},
    {"sMail_AddressNotAscii", u"邮件地址“%s”含有非 ASCII 字符（只有显示名可以用中文），邮件未发送。",
     "The mail address \"%s\" holds characters other than ASCII (only the display name may); the mail was not sent."},
    {"sMail_AttachmentUnreadable", u"无法读取附件 %s", "The attachment %s cannot be read"},
    {"sMail_NotAnAddress", u"“%s”不是邮件地址（应为 名称 <地址> 或 地址），邮件未发送。",
     "\"%s\" is not a mail address (write Name <address> or an address); the mail was not sent."},
};
std::once_flag gMailTextsRegistered;


QString mailText(const char* name) {
    return tableText(kMailTexts, gMailTextsRegistered, name);
}

// A display name as a header writes it: an RFC 2047 word when it is not plain ASCII, a
// quoted string when it holds characters that would end or split it (a comma reads as a
// second address), else as it is.
QByteArray displayNameHeader(const QString& name) {
    if (!isAscii(name))
        return headerText(name);
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool plain = true;
    for (QChar c : name) {
        if (specials.contains(c))
            plain = false;
    }
    if (plain)
        return name.toLatin1();
    QByteArray quoted = "\"";
    // Inside a quoted string only the quote and the backslash need escaping; a comma may stand as
    // it is.
    for (QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + "\"";
}

QByteArray addressHeader(const QString& text) {
    const QString address = mailAddressOf(text);
    const qsizetype lt = text.indexOf(u'<');
    // No "<", or one at the very start, means there is no display name.
    if (lt <= 0)
        return address.toLatin1();
    QString name = text.left(lt).trimmed();
    // Quotes typed around the name are dropped here, and displayNameHeader decides anew whether it
    // needs them. Without this step they would be escaped and shown as part of the name.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return address.toLatin1();
    return displayNameHeader(name) + " <" + address.toLatin1() + ">";
}

QByteArray addressList(const QStringList& items) {
    QByteArray out;
    for (const QString& item : items) {
        if (!out.isEmpty())
            out += ", ";
        out += addressHeader(item);
    }
    return out;
}

QByteArray bodyBytes(const QString& body) {
    // The body goes line by line; every line ends with CR LF.
    QString normal = body;
    // CR LF is folded before the lone CR; the other way round each CR LF would count as two line
    // breaks.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    QByteArray out;
    const QStringList lines = normal.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A body ending in a line break leaves an empty last piece, which is no line: "a\nb\n"
        // gives two lines, not three. An empty body is kept as one empty line, hence the test on
        // i.
        if (i + 1 == lines.size() && lines[i].isEmpty() && i > 0)
            break;
        out += gbk::encode(lines[i]);
        out += "\r\n";
    }
    return out;
}

// The zone of an RFC 5322 date: "+hhmm" or "-hhmm".
QByteArray utcOffsetText(const QDateTime& date) {
    const int offset = date.offsetFromUtc() / 60;
    // The sign is taken off before dividing, so hours and minutes both come out positive: -210
    // minutes gives 3 and 30, written "-0330".
    const int a = offset < 0 ? -offset : offset;
    QByteArray out(offset < 0 ? "-" : "+");
    out += QByteArray::number(a / 60).rightJustified(2, '0');
    out += QByteArray::number(a % 60).rightJustified(2, '0');
    return out;
}

}  // namespace

QStringList splitMailList(QStringView text) {
    QStringList items;
    for (const QString& item : splitCommaText(text, u';')) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            items.append(t);
    }
    return items;
}

namespace {

// A token of a recipient list.
struct MailListToken {
    // End marks a separator or the end of the text; Angle holds what stood between "<" and ">",
    // trimmed.
    enum Kind { Word, Quoted, Angle, End } kind;
    QString text;
};

bool endsMailItem(QChar c) {
    return c == u';' || c == u',' || c == u'\r' || c == u'\n' || c == u'\uFF1B' || c == u'\uFF0C';
}

// The ordinary and the ideographic blank. A tab is neither, so it stays inside its word and
// mailAddressRefusal later turns the item down.
bool isMailBlank(QChar c) {
    return c == u' ' || c == u'\u3000';
}

// The tokens of a list; nullopt (with the unclosed rest in `bad`) for an unclosed quote or
// angle bracket.
std::optional<std::vector<MailListToken>> mailListTokens(QStringView text, QString& bad) {
    std::vector<MailListToken> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (isMailBlank(c)) {
            ++i;
        } else if (endsMailItem(c)) {
            out.push_back({MailListToken::End, {}});
            ++i;
        } else if (c == u'"') {
            QString quoted;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                // A backslash takes the next character as it is, so this test must come before
                // those for quotes. The doubled quote comes next, ahead of the closing one: "a""b"
                // in quotes reads as a"b.
                if (text[j] == u'\\' && j + 1 < n) {
                    quoted += text[j + 1];
                    j += 2;
                } else if (text[j] == u'"' && j + 1 < n && text[j + 1] == u'"') {
                    quoted += u'"';
                    j += 2;
                } else if (text[j] == u'"') {
                    closed = true;
                    ++j;
                    break;
                } else {
                    quoted += text[j++];
                }
            }
            if (!closed) {
                bad = text.mid(i).toString().trimmed();
                return std::nullopt;
            }
            out.push_back({MailListToken::Quoted, quoted});
            i = j;
        } else if (c == u'<') {
            const qsizetype close = text.indexOf(u'>', i + 1);
            if (close < 0) {
                bad = text.mid(i).toString().trimmed();
                return std::nullopt;
            }
            out.push_back({MailListToken::Angle, text.mid(i + 1, close - i - 1).toString().trimmed()});
            i = close + 1;
        } else {
            qsizetype j = i;
            // The first character was none of these, so at least one is taken and the outer loop
            // moves on. A stray ">" is no stop and becomes part of the word.
            while (j < n && !isMailBlank(text[j]) && !endsMailItem(text[j]) && text[j] != u'"' &&
                   text[j] != u'<')
                ++j;
            out.push_back({MailListToken::Word, text.mid(i, j - i).toString()});
            i = j;
        }
    }
    // The closing End lets the caller find a name left without an address at the end of the text,
    // just as before a separator.
    out.push_back({MailListToken::End, {}});
    return out;
}

}  // namespace

std::optional<QStringList> splitMailRecipients(QStringView text, QString* error) {
    auto refuse = [error](const QString& item) -> std::optional<QStringList> {
        if (error)
            *error = delphiFormat(mailText("sMail_NotAnAddress"), {item});
        return std::nullopt;
    };
    QString bad;
    const std::optional<std::vector<MailListToken>> tokens = mailListTokens(text, bad);
    if (!tokens)
        return refuse(bad);
    QStringList items;
    QStringList name;  // the words of a name still waiting for its <address>
    const std::vector<MailListToken>& t = *tokens;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const bool addressFollows = k + 1 < t.size() && t[k + 1].kind == MailListToken::Angle;
        switch (t[k].kind) {
            case MailListToken::End:
                if (!name.isEmpty())
                    return refuse(name.join(u' '));
                break;
            case MailListToken::Angle: {
                const QString joined = name.join(u' ');
                // The joined name can be empty although a token was there, as with "" before the
                // bracket; the item is then the bare address.
                items.append(joined.isEmpty() ? t[k].text : joined + QStringLiteral(" <") + t[k].text + u'>');
                name.clear();
                break;
            }
            case MailListToken::Quoted:
                // A whole item in quotes, as lists of older consoles write them.
                if (!addressFollows && name.isEmpty() &&
                    (t[k].text.contains(u'<') || t[k].text.contains(u'@'))) {
                    if (const QString item = t[k].text.trimmed(); !item.isEmpty())
                        items.append(item);
                } else {
                    name.append(t[k].text);
                }
                break;
            case MailListToken::Word:
                if (!addressFollows && name.isEmpty() && t[k].text.contains(u'@'))
                    items.append(t[k].text);
                else
                    name.append(t[k].text);
                break;
        }
    }
    return items;
}

QString mailSender(const QString& sender, const QString& userName, const QString& host) {
    if (!sender.isEmpty())
        return sender;
    if (userName.contains(u'@'))
        return userName;
    const qsizetype dot = host.indexOf(u'.');
    return userName + u'@' + (dot < 0 ? host : host.mid(dot + 1));
}

QString mailAddressOf(const QString& text) {
    const qsizetype lt = text.indexOf(u'<');
    // With no "<", lt is -1 and the search starts at 0; the test on lt below keeps a lone ">" from
    // being used.
    const qsizetype gt = text.indexOf(u'>', lt + 1);
    if (lt >= 0 && gt > lt)
        return text.mid(lt + 1, gt - lt - 1).trimmed();
    return text.trimmed();
}

QString mailAddressRefusal(const QString& text) {
    // The whole item is searched, the display name included, since both end up in a header line.
    // In the refusal text the control characters are shown as blanks, which keeps it on one line.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            QString shown = text;
            for (QChar& d : shown) {
                if (d.unicode() < 0x20 || d.unicode() == 0x7F)
                    d = u' ';
            }
            return delphiFormat(mailText("sMail_AddressControl"), {shown});
        }
    }
    const QString address = mailAddressOf(text);
    for (QChar c : address) {
        if (c.unicode() > 0x7E)
            return delphiFormat(mailText("sMail_AddressNotAscii"), {text});
    }
    // local@domain, and nothing an envelope or a header would read as more than one address.
    const qsizetype at = address.lastIndexOf(u'@');
    static const QString notInAddress = QStringLiteral(" <>,;\"()[]\\");
    bool plain = at > 0 && at + 1 < address.size() && !address.endsWith(u'.') &&
                 address[at + 1] != u'.';
    for (QChar c : address) {
        if (notInAddress.contains(c))
            plain = false;
    }
    if (!plain)
        return delphiFormat(mailText("sMail_NotAnAddress"), {text.trimmed()});
    return {};
}

std::optional<QByteArray> renderMailMessage(const MailMessage& message, QString* error,
                                            const QDateTime& date) {
    // An address goes into the SMTP commands and the headers as it is: one with a line break
    // would add commands or headers of its own.
    for (const QString& item :
         QStringList{message.sender} + message.recipients + message.copyRecipients) {
        const QString refusal = mailAddressRefusal(item);
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return std::nullopt;
        }
    }
    QByteArray head;
    head += "From: " + addressHeader(message.sender) + "\r\n";
    if (!message.recipients.isEmpty())
        head += "To: " + addressList(message.recipients) + "\r\n";
    if (!message.copyRecipients.isEmpty())
        head += "Cc: " + addressList(message.copyRecipients) + "\r\n";
    head += "Subject: " + headerText(message.subject) + "\r\n";
    // The C locale gives the English day and month names the mail date format asks for, whatever
    // language the console runs in. The pattern ends with a blank, which parts the time from the
    // zone.
    head += "Date: " +
            QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
            utcOffsetText(date) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    // Carries its own content headers and the blank line after them. Without attachments it simply
    // continues the message headers; with them it becomes the first part of the multipart body.
    const QByteArray textPart =
        "Content-Type: text/plain; charset=\"GB2312\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        base64Lines(bodyBytes(message.body));

    if (message.attachments.isEmpty())
        return head + textPart;

    // Each part's content is base64, whose alphabet has neither "-" nor "_", so no content line
    // can be taken for a boundary line.
    const QByteArray boundary =
        "=_vx_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray out = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    for (const QString& path : message.attachments) {
        const auto data = readWholeFile(path, kMaxAttachmentBytes);
        // One unreadable attachment gives up the whole message; the parts already built are
        // dropped.
        if (!data) {
            if (error)
                *error = delphiFormat(mailText("sMail_AttachmentUnreadable"), {path});
            return std::nullopt;
        }
        const QByteArray name = headerText(QFileInfo(path).fileName());
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(*data);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace vx

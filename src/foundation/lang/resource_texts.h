#pragma once
// The console's registered resource texts. Every user-interface text that follows the
// language is registered under a name; the names are the keys of the language files. A text
// is its built-in Chinese text until a language translates it; translating replaces the
// current text, and a name the new language lacks keeps whatever it showed before.
//
// Safe to read from any thread (log records are made on worker threads).

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace vx {

struct RegisteredText {
    const char* name;
    const char16_t* builtin;  // the system's own text; empty when the owning feature gives it
};

class ResourceTexts {
public:
    // Registers names in order; a name registered again keeps its first entry.
    void registerTexts(std::span<const RegisteredText> texts);
    bool isRegistered(const QString& name) const;
    QStringList names() const;  // in registration order

    // The current text: the translation when one was applied, else the built-in text, else
    // `fallback` (for names whose built-in text the calling feature owns).
    QString text(const QString& name, const QString& fallback = {}) const;
    QString builtin(const QString& name) const;

    // Applies a language: each registered name for which `lookup` gives a non-empty text
    // takes it; the others keep their current text.
    void translate(const std::function<QString(const QString& name)>& lookup);
    // Back to the built-in texts (tests; a fresh start).
    void reset();
    // Whether a language was applied since the start or the last reset.
    bool languageApplied() const;
};

// The process-wide texts, with the console's own lists registered on first use.
ResourceTexts& resourceTexts();
// resourceTexts().text(name, fallback).
QString resText(const char* name, const QString& fallback = {});

}  // namespace vx

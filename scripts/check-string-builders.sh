#!/usr/bin/env bash
# Fails when a deduced type would keep a string concatenation unevaluated.
#
# The project builds with QT_USE_QSTRINGBUILDER: `a + b` of strings is a QStringBuilder that
# refers to its operands and is only turned into a QString (or QByteArray) where one is
# needed. A variable, structured binding or lambda capture declared with `auto` (or a lambda or
# function whose return type is deduced) keeps the builder itself, and a temporary operand
# such as QStringLiteral("x") is gone by the time it is read: the read sees freed memory, in
# some builds only. Such places must name QString or QByteArray.
#
# This looks at the code's text, not at its types: it finds such an initializer (or returned
# value) where a string operand shows (a literal, QStringLiteral, QLatin1String, QString::...,
# .arg(), ...), across lines and with const, & and && around `auto`.
#
#   scripts/check-string-builders.sh [file or folder...]   (default: src tests tools bench fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  set -- src tests tools bench fuzz
fi
mapfile -d '' files < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
  -o -name '*.cc' -o -name '*.cxx' \) -print0 2>/dev/null | sort -z)
[ "${#files[@]}" -gt 0 ] || exit 0

perl -e '
use strict;
use warnings;

# Words and calls that make an operand a string.
my $stringish = qr{
    " | \b[uUL]\x27 | \bu8\x27
  | \b(?:QStringLiteral|QByteArrayLiteral|QLatin1String|QLatin1StringView|QLatin1Char|QChar
        |QString|QStringView|QByteArray|QByteArrayView|QUtf8StringView|QAnyStringView
        |QStringList|tr)\b
  | \.(?:arg|toString|toUtf8|toLatin1|toLocal8Bit|toHex|toBase64|trimmed|simplified|toLower
        |toUpper|left|right|mid|first|last|sliced|chopped|section|join|repeated|fileName
        |filePath|absoluteFilePath|absolutePath|path|baseName|suffix|completeBaseName|text
        |toPercentEncoding|toNativeSeparators)\s*\(
  | \)\s*_(?:s|L1|ba)\b | "_(?:s|L1|ba)\b
}x;

my $bad = 0;

# Blanks comments and the insides of string and character literals, keeping line breaks and
# offsets, so that brackets can be counted.
sub plain {
    my ($t) = @_;
    $t =~ s{
        (//[^\n]*) | (/\*.*?\*/)
      | ((?:u8|[uUL])?R"([^(\s]{0,16})\((?s:.*?)\)\4")
      | ((?:u8|[uUL])?"(?:[^"\\\n]|\\.)*")
      | ((?<![0-9A-Fa-f])(?:u8|[uUL])?\x27(?:[^\x27\\\n]|\\.)+\x27)
    }{
        my $m = $&;
        if (defined $1 || defined $2) { (my $k = $m) =~ s/[^\n]/ /g; $k }
        else {
            # keep the quotes (and prefix), blank what is between them
            my ($open) = $m =~ /^((?:u8|[uUL])?R?["\x27][^(\s"\x27]*\(?)/;
            my $q = substr($m, -1);
            my $inner = substr($m, length($open), length($m) - length($open) - 1);
            $inner =~ s/[^\n]/ /g;
            $open . $inner . $q;
        }
    }gsex;
    return $t;
}

my %pair = ("(" => ")", "[" => "]", "{" => "}");

# Offset just past the bracket that closes the one at $i (or length if none).
sub closing {
    my ($t, $i) = @_;
    my @stack;
    for (my $k = $i; $k < length $t; ++$k) {
        my $c = substr($t, $k, 1);
        if (exists $pair{$c}) { push @stack, $pair{$c}; }
        elsif ($c eq ")" || $c eq "]" || $c eq "}") {
            return $k + 1 if !@stack;    # unbalanced: stop here
            pop @stack;
            return $k + 1 if !@stack;
        }
    }
    return length $t;
}

# The expression from $i up to a top-level character of $stops (or an unmatched closing one).
sub expression {
    my ($t, $i, $stops) = @_;
    my $k = $i;
    while ($k < length $t) {
        my $c = substr($t, $k, 1);
        last if index($stops, $c) >= 0;
        last if $c eq ")" || $c eq "]" || $c eq "}";
        if (exists $pair{$c}) { $k = closing($t, $k); next; }
        ++$k;
    }
    return substr($t, $i, $k - $i);
}

# The top level of an expression: bracket contents dropped, names before them kept.
sub top {
    my ($e) = @_;
    my $out = "";
    my $k = 0;
    while ($k < length $e) {
        my $c = substr($e, $k, 1);
        if (exists $pair{$c}) {
            my $end = closing($e, $k);
            $out .= $c . $pair{$c};
            $k = $end;
            next;
        }
        $out .= $c;
        ++$k;
    }
    return $out;
}

# Offsets of the top-level characters of an expression.
sub top_offsets {
    my ($e) = @_;
    my @at;
    my $k = 0;
    while ($k < length $e) {
        if (exists $pair{substr($e, $k, 1)}) { $k = closing($e, $k); next; }
        push @at, $k++;
    }
    return @at;
}

# A top-level + or % with a string operand in sight. Of a choice (c ? x : y), both branches
# must be concatenations: otherwise the choice is the plain string.
sub concatenates {
    my ($e) = @_;
    my @at = top_offsets($e);
    my ($ask, $else);
    for my $i (0 .. $#at) {
        my $c = substr($e, $at[$i], 1);
        if (!defined $ask) { $ask = $at[$i] if $c eq "?"; next; }
        next unless $c eq ":";
        my $pairs = ($i > 0 && substr($e, $at[$i] - 1, 1) eq ":")
            || ($i < $#at && substr($e, $at[$i] + 1, 1) eq ":");
        if (!$pairs) { $else = $at[$i]; last; }
    }
    if (defined $ask && defined $else) {
        return concatenates(substr($e, $ask + 1, $else - $ask - 1))
            && concatenates(substr($e, $else + 1));
    }
    my $t = top($e);
    return 0 unless $t =~ /(?<!\+)\+(?![+=])|%(?!=)/;
    # the operands, with the names of the calls they make, say whether strings are joined
    return $t =~ $stringish;
}

# A pair, tuple, optional or list whose element type is deduced from a concatenation:
# auto [a, b] = std::pair(x + y, 1).
sub deduced_argument {
    my ($e) = @_;
    while ($e =~ /\b(?:(?:std\s*::\s*)?(?:make_pair|make_tuple|pair|tuple|optional|make_optional
                      |array|vector)|QPair|qMakePair|QList|QVector)\s*([({])/gx) {
        my $open = $-[1];
        my $args = substr($e, $open + 1, closing($e, $open) - $open - 2);
        my $k = 0;
        while ($k <= length $args) {
            my $arg = expression($args, $k, ",");
            return 1 if concatenates($arg);
            $k += length($arg) + 1;
        }
    }
    return 0;
}

sub report {
    my ($file, $text, $at, $what) = @_;
    my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
    my ($src) = (split /\n/, $text, -1)[$line - 1];
    $src =~ s/^\s+//;
    print STDERR "$file:$line: $what keeps a string concatenation unevaluated: $src\n";
    $bad = 1;
}

for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!\n";
    local $/;
    my $raw = <$fh>;
    close $fh;
    my $t = plain($raw);

    # auto x = ..., const auto& x = ..., auto&& x{...}, auto [a, b] = ...
    while ($t =~ /\b(?:auto|decltype\s*\(\s*auto\s*\))(?:\s|[&*])*(?:const\b(?:\s|[&*])*)?
                  (?:\w+|\[[^\]]*\])\s*(=(?!=)|\{)/gx) {
        my $start = $-[0];
        my $init = $1 eq "=" ? expression($t, $+[0], ";,") : expression($t, $+[0], ";");
        report($file, $raw, $start, "an auto variable")
            if concatenates($init) || deduced_argument($init);
    }

    # Lambdas: their captures, and their returns when no return type is named.
    my @deduced;    # bodies [from, to] whose return type is deduced
    my @bodies;     # every lambda or function body seen, [from, to]
    while ($t =~ /(?<![\w)\]>])\[/g) {
        my $open = $-[0];
        my $close = closing($t, $open);
        my $after = substr($t, $close, 400);
        next unless $after =~ /^\s*(?:\(|\{|mutable\b|->|<|constexpr\b|noexcept\b)/;
        my $list = substr($t, $open + 1, $close - $open - 2);
        my $k = 0;
        while ($k <= length $list) {
            my $capture = expression($list, $k, ",");
            if ($capture =~ /^\s*&?\s*(?:\.\.\.)?\s*\w+\s*(=|\{)/) {
                my $init = substr($capture, $+[0]);
                report($file, $raw, $open + 1 + $k + $-[1], "a lambda capture")
                    if concatenates($init);
            }
            $k += length($capture) + 1;
        }
        # parameters, specifiers, then the body
        my $p = $close;
        if (substr($t, $p) =~ /^\s*\(/) { $p = closing($t, $p + $+[0] - 1); }
        my $spec = "";
        if (substr($t, $p) =~ /^([^{;]*)\{/) { $spec = $1; $p += $+[0] - 1; } else { next; }
        my $end = closing($t, $p);
        push @bodies, [$p, $end, $spec !~ /->/];
    }
    # auto f(...) { ... } without a trailing return type
    while ($t =~ /\bauto\s+(?:\w+\s*::\s*)*(?:\w+|operator\s*\S+?)\s*\(/g) {
        my $p = closing($t, $+[0] - 1);
        next unless substr($t, $p) =~ /^([^{;=]*)\{/;
        my $spec = $1;
        my $body = $p + $+[0] - 1;
        push @bodies, [$body, closing($t, $body), $spec !~ /->/];
    }
    while ($t =~ /\breturn\b/g) {
        my $at = $-[0];
        my $inner;
        for my $b (@bodies) {
            next unless $b->[0] < $at && $at < $b->[1];
            $inner = $b if !$inner || $b->[0] > $inner->[0];
        }
        next unless $inner && $inner->[2];
        my $value = expression($t, $+[0], ";");
        report($file, $raw, $at, "a return of a deduced type") if concatenates($value);
    }
}
exit $bad;
' "${files[@]}" || {
  echo "Name QString or QByteArray for these (the builder refers to temporaries gone by then)." >&2
  exit 1
}

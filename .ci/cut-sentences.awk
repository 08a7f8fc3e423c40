# Finds the sentences of a rendered manual page that a macro cuts in two: a stray .It, .Pp or
# the like in the middle of a sentence, which the source's lint takes for a new entry or paragraph.
# It reads the page as rendered in ASCII (mandoc -T ascii, or man -l in the C locale) through
# col -bx, and names each block of text (lines between empty ones) whose text stands at the same
# column as that of the block before it, where that one ends in a letter or a digit: the end of a
# sentence or of a list's clause is punctuation, and a block that continues a sentence on purpose
# stands further right (a display after "... as follows") or further left. NAME, SYNOPSIS and
# tables are left out. The status is 1 where it finds one.
function indent(line) {
    match(line, /^ */)
    return RLENGTH
}
# The column where the text of a block's first line starts: after a bullet, or after a list
# entry's tag, which the first run of two spaces or more that follows no end of a sentence ends;
# else its indentation.
function text_column(line,    rest, at, before) {
    if (match(line, /^ *o  +/)) {
        return RLENGTH
    }
    rest = line
    at = 0
    while (match(rest, /[^ ]  +[^ ]/)) {
        before = substr(rest, 1, RSTART)
        if (before !~ /[.!?]["')]*$/) {
            return at + RSTART + RLENGTH - 2
        }
        at += RSTART + RLENGTH - 2
        rest = substr(rest, RSTART + RLENGTH - 1)
    }
    return indent(line)
}
# A row of a table, or the page's header or footer: two such runs of spaces or more.
function table_row(line) {
    return gsub(/[^ .!?]  +[^ ]/, "&", line) >= 2
}
function close_block(    column) {
    if (count == 0) {
        return
    }
    if (pending && section !~ /^(NAME|SYNOPSIS)$/) {
        # A tag alone on its line has its text on the next, further right.
        if (count > 1 && indent(lines[2]) > indent(lines[1]) &&
            text_column(lines[1]) == indent(lines[1])) {
            column = indent(lines[2])
        } else {
            column = text_column(lines[1])
        }
        if (column == pending_column) {
            printf "%s:%d: a sentence is cut in two before: %s\n", FILENAME, first, lines[1]
            found = 1
        }
    }
    pending = lines[count] ~ /[[:alnum:]]$/ && !is_table
    pending_column = count == 1 ? text_column(lines[1]) : indent(lines[count])
    count = 0
    is_table = 0
}
FNR == 1 {
    close_block()
    pending = 0
    section = ""
}
/^[A-Z][A-Z ]*$/ {
    close_block()
    section = $0
    pending = 0
    next
}
/^$/ {
    close_block()
    next
}
{
    if (count == 0) {
        first = FNR
    }
    lines[++count] = $0
    if (table_row($0)) {
        is_table = 1
    }
}
END {
    close_block()
    exit found
}

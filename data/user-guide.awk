# Prints a Markdown file's opening and those of its "## " sections whose titles are listed in
# `keep`, separated by "|": the README's parts that concern a user of the installed program.
BEGIN {
  count = split(keep, titles, "|")
  for (i = 1; i <= count; i++) wanted[titles[i]] = 1
  printing = 1
}
/^## / { printing = (substr($0, 4) in wanted) }
printing

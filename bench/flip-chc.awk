# What a user would write instead of contourflip for chc files (one record a
# line): name and four values copied, codes last to first each turned by 4,
# then " -1", CR LF line ends.
BEGIN { RS = "\r?\n" }
NF >= 6 {
  printf "%s %s %s %s %s", $1, $2, $3, $4, $5
  for (i = NF - 1; i >= 6; i--) printf " %d", ($i < 4 ? $i + 4 : $i - 4)
  printf " -1\r\n"
}

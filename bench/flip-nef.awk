# What a user would write instead of contourflip for nef files: header blocks
# and record names copied, rows of four coefficients printed "%15.7e" with b
# and d negated, CR LF line ends.
BEGIN { RS = "\r?\n"; ORS = "\r\n" }
$1 == "#CONST" || $1 == "#HARMO" { print; next }
NF == 4 { printf "%15.7e%15.7e%15.7e%15.7e\r\n", $1, -$2, $3, -$4; next }
NF > 0 { print $1 }

#!/usr/bin/env bash
# Draws the internet window's 48 x 48 icons (our own artwork) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"

# Three books standing on a shelf.
convert -size 48x48 xc:none \
  -fill '#6d4c2f' -draw 'rectangle 3,41 44,44' \
  -stroke '#1f2a44' -strokewidth 1 \
  -fill '#c0392b' -draw 'rectangle 6,10 15,40' \
  -fill '#2e86c1' -draw 'rectangle 17,6 27,40' \
  -fill '#27ae60' -draw 'polygon 30,12 38,9 45,38 37,41' \
  -stroke none -fill '#f4d03f' \
  -draw 'rectangle 8,15 13,17' -draw 'rectangle 19,12 25,14' \
  books.png

# A box with an arrow leaving it: a page opened elsewhere.
convert -size 48x48 xc:none \
  -stroke '#1f618d' -strokewidth 3 -fill '#d6eaf8' \
  -draw 'roundrectangle 5,15 33,43 4,4' \
  -stroke '#e67e22' -strokewidth 5 -fill none -draw 'line 17,31 38,10' \
  -stroke none -fill '#e67e22' -draw 'polygon 27,6 44,4 42,21' \
  export1.png

# A gold coin with a dollar sign.
convert -size 48x48 xc:none \
  -stroke '#9a7d0a' -strokewidth 3 -fill '#f7dc6f' -draw 'circle 24,24 24,3' \
  -stroke none -fill '#7d6608' -font DejaVu-Sans-Bold -pointsize 30 \
  -gravity center -annotate +0+1 '$' \
  dollar.png

# A page with its margins and text lines: the page layout.
convert -size 48x48 xc:none \
  -stroke '#566573' -strokewidth 2 -fill white -draw 'polygon 9,3 31,3 40,12 40,45 9,45' \
  -fill '#d5d8dc' -draw 'polygon 31,3 31,12 40,12' \
  -stroke '#e74c3c' -strokewidth 1 -draw 'line 14,8 14,41' -draw 'line 35,17 35,41' \
  -stroke '#2874a6' -strokewidth 2 \
  -draw 'line 17,18 32,18' -draw 'line 17,24 32,24' -draw 'line 17,30 32,30' -draw 'line 17,36 27,36' \
  run.png

# A printer with a sheet coming out.
convert -size 48x48 xc:none \
  -stroke '#424949' -strokewidth 2 -fill white -draw 'rectangle 13,4 35,20' \
  -fill '#7f8c8d' -draw 'roundrectangle 3,18 45,36 4,4' \
  -fill white -draw 'rectangle 12,30 36,45' \
  -stroke '#2874a6' -strokewidth 1 -draw 'line 16,35 32,35' -draw 'line 16,39 28,39' \
  -stroke none -fill '#2ecc71' -draw 'circle 39,24 39,22' \
  print.png

# A globe with radio waves: the internet window's own icon.
convert -size 48x48 xc:none \
  -stroke '#1a5276' -strokewidth 2 -fill '#5dade2' -draw 'circle 18,30 18,15' \
  -fill none -draw 'ellipse 18,30 7,15 0,360' -draw 'line 3,30 33,30' \
  -draw 'line 6,22 30,22' -draw 'line 6,38 30,38' \
  -stroke '#e74c3c' -strokewidth 3 -fill none \
  -draw 'polyline 31.0,11.0 32.0,11.1 33.1,11.4 34.0,11.8 34.9,12.4 35.6,13.1 36.2,14.0 36.6,14.9 36.9,16.0 37.0,17.0' \
  -draw 'polyline 31.0,5.0 33.1,5.2 35.1,5.7 37.0,6.6 38.7,7.8 40.2,9.3 41.4,11.0 42.3,12.9 42.8,14.9 43.0,17.0' \
  ndf.png

# 8 bits per channel keep the files small.
for f in books export1 dollar run print ndf; do convert "$f.png" -depth 8 "$f.png"; done

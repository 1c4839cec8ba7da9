# Writes the manual pages of the suite from pages.txt:
#   cmake -DSOURCE=pages.txt -DOUTPUT_DIR=dir -DVERSION=x -P manpages.cmake
# Each page becomes OUTPUT_DIR/COMMAND.1.gz.  The sections every program of
# the suite shares are written here once.

set(shared_sections [=[
.SH INSTALLATION DIRECTORY
The program works on the installation in the current directory: every data
file (FRAGEN.DAX, THEMEN.DAX, MASTER.DAX, SAPIENTRON.INI ...) is opened there
by its name, without regard to case.
The programs themselves need not be there: an installed suite keeps them in
lib/sapientron below its prefix.
The programs it starts (the picture viewer, konfig, the maintenance
programs) are looked for next to the running program first, then in the
current directory, so an installed suite and a copied demo installation
with the programs beside the data both work.
Started in a directory that holds no installation, the program says so in
one line and ends; \fBsapientron\-neu\fR(1) creates one.
.SH ENVIRONMENT
.TP
.B SAPIENTRON_KEYS=\fIFILE\fR
scripted mode: no terminal is used; the keys come from FILE, one key name or
"text ..." per line, and the screen lives in memory.
.TP
.B SAPIENTRON_SCREEN=\fIFILE\fR
in scripted mode, each snapshot and the final screen are appended to FILE.
.TP
.B SAPIENTRON_TIME="dd.mm.yyyy hh:mm:ss"
in scripted mode, the clock starts at that moment and moves only with the run.
.TP
.B SAPIENTRON_OVERVIEW_PASSWORD\fR, \fBSAPIENTRON_PRINTER\fR, \fBSAPIENTRON_BELL\fR ...
override the settings of SAPIENTRON.INI (see the README).
.SH EXIT STATUS
0 normal end, 1 ended with a message (a missing file, a refused display,
no installation), 2 a bad key script, 3 the keys of a key script ran out.
]=])

# Every program answers these two before it looks for an installation or a
# terminal.
set(common_options [=[
.SH COMMON OPTIONS
.TP
.B \-\-help
prints how the program is called (in German) and ends with status 0.
.TP
.B \-\-version
prints the name the program was called by and the version of SAPIENTRON,
and ends with status 0.
]=])

set(documentation [=[
The README (installation, settings, scripted mode) and the operating manual
BEDIENUNG.txt are in share/doc/sapientron below the prefix the suite was
installed to (/usr/share/doc/sapientron for the Debian package).
]=])

# Text of pages.txt as roff: minus signs stay minus signs, a line may not
# start a request.
function(roff_text line out)
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "-" "\\-" line "${line}")
  if(line MATCHES "^[.']")
    set(line "\\&${line}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Read whole, as file(STRINGS) would drop the blank lines between paragraphs.
file(READ ${SOURCE} text)
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(pages "")
set(page "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#")
    continue()
  elseif(line MATCHES "^@page (.+)$")
    set(page ${CMAKE_MATCH_1})
    list(APPEND pages ${page})
    set(body_${page} "")
    set(suite_${page} OFF)
  elseif(page STREQUAL "")
    continue()
  elseif(line MATCHES "^@summary (.+)$")
    set(summary_${page} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@synopsis (.+)$")
    roff_text("${CMAKE_MATCH_1}" synopsis)
    set(synopsis_${page} "${synopsis}")
  elseif(line STREQUAL "@suite")
    set(suite_${page} ON)
  elseif(line MATCHES "^@item (.+)$")
    roff_text("${CMAKE_MATCH_1}" item)
    string(APPEND body_${page} ".TP\n.B ${item}\n")
  elseif(line STREQUAL "")
    string(APPEND body_${page} ".PP\n")
  else()
    roff_text("${line}" out)
    string(APPEND body_${page} "${out}\n")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(page IN LISTS pages)
  roff_text("${page}" name)
  roff_text("${summary_${page}}" summary)
  set(see_also "")
  foreach(other IN LISTS pages)
    if(NOT other STREQUAL page)
      roff_text("${other}" other_name)
      list(APPEND see_also "\\fB${other_name}\\fR(1)")
    endif()
  endforeach()
  list(JOIN see_also ",\n" see_also)
  string(REGEX REPLACE "(\\.PP\n)+$" "" body "${body_${page}}")
  set(roff ".TH ${name} 1 \"\" \"SAPIENTRON ${VERSION}\" \"SAPIENTRON\"\n")
  string(APPEND roff ".SH NAME\n${name} \\- ${summary}\n")
  string(APPEND roff ".SH SYNOPSIS\n.B ${synopsis_${page}}\n.br\n.B ${name} \\-\\-help\n.br\n.B ${name} \\-\\-version\n")
  string(APPEND roff ".SH DESCRIPTION\n${body}")
  string(APPEND roff "${common_options}")
  if(suite_${page})
    string(APPEND roff "${shared_sections}")
  endif()
  string(APPEND roff ".SH SEE ALSO\n${see_also}\n.PP\n${documentation}")
  file(WRITE ${OUTPUT_DIR}/${page}.1 "${roff}")
  # Compressed without a name or time stamp, so the same source gives the
  # same bytes.
  execute_process(COMMAND gzip -9nf ${OUTPUT_DIR}/${page}.1 RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed for ${page}.1")
  endif()
endforeach()

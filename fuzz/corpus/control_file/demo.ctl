; KORVEN.CTL of the demo node. Korven reads it from the directory of its own
; program file. Keys and section names may be written in any letter case;
; a ";" starts a comment anywhere on a line.

[Paths]
LogPath   /srv/ftn/             ; where KORVEN.LOG goes (default: beside the program)
FilesPath /srv/ftn/in           ; the inbound: tickets and their files arrive here
EchosPath /srv/ftn/files        ; one directory per fileecho below this one

[Misc]
SaveTICs        OFF           ; ON keeps every handled ticket as NAME.TI!
CreateEchoInfo  ON            ; new areas get ECHOINFO.TXT and a FILES.BBS header
MoveInvalid     OFF           ; ON stores files whose CRC does not match, too
ReplacesAllowed ON            ; ON lets a ticket's REPLACES mask delete old files

[Processes]
; A file mask (at most 12 characters), a space, then the command. %1 is the
; file's name, %2 its full path in the area, %% a percent sign.
*.Z*  echo "  [command] %1 stored as %2" >> /srv/ftn/commands.txt
*.ZIP echo "  [command] unpack %1 here" >> /srv/ftn/commands.txt

[Paths]
FilesPath in
EchosPath files
[Misc]
SaveTICs on
MoveInvalid yes
[Processes]
*.* true %1
TOOLONGMASK.ZIPX x

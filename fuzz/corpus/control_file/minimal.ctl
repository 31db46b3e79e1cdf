[Paths]
FilesPath /in
EchosPath /files/

[misc]
SaveTICs maybe

an older file

// The unit that builds the libraries' shared precompiled header (lumetra_library_pch_<kind>).

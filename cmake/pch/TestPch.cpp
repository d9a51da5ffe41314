// The unit that builds the test programs' shared precompiled header (lumetra_test_pch).

# The version record: the one place its values are kept. CMake's project
# version, the package, the metainfo release and the programs' --version are
# made from these.
set(RUVELT_FILE_VERSION "0.1.1.1")
set(RUVELT_PRODUCT_VERSION_FIXED "0.1.1.1")
set(RUVELT_COMPANY_NAME "Kestrowe")
set(RUVELT_FILE_DESCRIPTION "Converts Bitmaps to Jpegs")
set(RUVELT_INTERNAL_NAME "Ruvelt")
set(RUVELT_ORIGINAL_FILENAME "Ruvelt")
set(RUVELT_PRODUCT_VERSION "1.0.0.0")
set(RUVELT_LEGAL_COPYRIGHT "")
set(RUVELT_LEGAL_TRADEMARKS "")
set(RUVELT_PRODUCT_NAME "")
set(RUVELT_COMMENTS "")

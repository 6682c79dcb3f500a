# The licence terms of LICENSE as a Debian copyright file holds them:
# indented one space, an empty line written as a lone dot.
function(preprocessore_copyright_terms license result)
    file(READ ${license} text)
    string(FIND "${text}" "Permission is hereby granted" terms_start)
    string(SUBSTRING "${text}" ${terms_start} -1 terms)
    string(STRIP "${terms}" terms)
    string(REPLACE "\n\n" "\n.\n" terms "${terms}")
    string(REPLACE "\n" "\n " terms "${terms}")
    set(${result} "${terms}" PARENT_SCOPE)
endfunction()

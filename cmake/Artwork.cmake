# Placeholder until the artwork step lands: gauge_artwork() does nothing.
function(gauge_artwork target)
endfunction()

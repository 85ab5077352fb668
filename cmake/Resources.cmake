# Resource scripts and version blocks of the modules. (Filled in by the resources module.)
function(korvel_add_resources target script)
endfunction()

# Writes an edition's page from the shell: @EDITION@ becomes the edition's name.
configure_file(${IN} ${OUT} @ONLY)

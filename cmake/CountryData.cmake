# Country files: generated from the GeoNames extracts at build time.
